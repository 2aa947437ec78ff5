#pragma once

#include <atomic>
#include <cstdint>
#include <linux/serial.h>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>

#include "port/port.hpp"
#include "port/port_error.hpp"
#include "port/serial_options.hpp"
#include "port/serial_system.hpp"
#include "port/spsc_ring.hpp"

namespace didada {

// A serial port keyed and read on its modem-control lines through raw ioctls: the key on DTR
// or RTS (set = key down), an optional PTT line, the received signal and the frequency
// counter's pulses on CTS, DSR or DCD.
//
// Input is timed by an owned thread that waits in TIOCMIWAIT and stamps every change with
// CLOCK_MONOTONIC; where a driver lacks TIOCMIWAIT, or holds the chosen line always on, it
// polls TIOCMGET every millisecond instead. The changes reach the worker through a lock-free
// ring (NextTimedLevels), and each one wakes the worker. An unplugged adapter (EIO, ENODEV) is
// noted once on the terminal, its input counts as no signal, and the thread reopens the
// device when it comes back.
//
// Keying, PTT and ReleaseKeyNow run on the worker (or a fatal-signal handler); the times of
// PTT lead and tail are counted on the worker's own pass times, never slept: OnPassTime says
// when the next delayed change is due, so that the loop runs a pass then.
class SerialPort final : public Port {
 public:
  // Opens `options.device` with O_NOCTTY | O_NONBLOCK, takes TIOCEXCL, checks that TIOCMGET
  // answers (a pty or any other non-serial device is refused), clears DTR and RTS at once
  // (Linux raises both on open), sets the supply line if there is one and starts the input
  // thread. The error is a PortError of kind
  // SerialDevice; `system` must outlive the port.
  static PortResult<SerialPort> Open(const SerialOptions& options, SerialSystem& system);

  // Key and PTT up, the input thread stopped and joined, then the device closed.
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  void SetKeyingLine(bool keyDown) override;
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override;
  std::int64_t OnPassTime(std::int64_t passTimeNs) override;
  void SetInputWake(WorkerWake* wake) override { inputWake_.Set(wake); }
  void ReleaseKeyNow() noexcept override;

  // Any thread. Edges the driver counted (TIOCGICOUNT) that never reached the station: two
  // changes between wake-ups, or a full ring.
  std::uint64_t MissedEdges() const { return missedEdges_.load(std::memory_order_relaxed); }
  // Any thread. True while the input is polled rather than waited for.
  bool Polling() const { return polling_.load(std::memory_order_relaxed); }
  // Any thread. True from an unplugging until the device is open again.
  bool Unplugged() const { return unplugged_.load(std::memory_order_acquire); }

  // The worker's output queue: key changes delayed by the PTT lead, waiting for their time.
  static constexpr std::size_t kOutputCapacity = 4096;

 private:
  SerialPort(const SerialOptions& options, SerialSystem& system, int fd);

  void TakeCounts(const std::optional<serial_icounter_struct>& counts);
  void InputThread(std::stop_token stop);
  // One TIOCMIWAIT round (false: fall back to polling) and one polling period.
  bool WaitForChange(std::stop_token& stop);
  void PollOnce(std::int64_t& deadlineNs);
  void OnUnplugged(int errorNumber);
  void TryReopen();
  // Publishes the input lines in `modemBits` stamped `timeNs`, if they changed.
  void Publish(int modemBits, std::int64_t timeNs);
  void HandOver(const TimedLevels& change);
  LineLevels LevelsOf(int modemBits) const;

  void ServiceOutput(std::int64_t nowNs);
  void WriteLines(unsigned long request, int bits);

  const SerialOptions options_;
  SerialSystem& system_;
  const int fd_;  // never changes: a reopened device is dup3'ed onto it
  const int keyBit_;
  const int pttBit_;
  const int inputMask_;  // input and frequency lines
  const std::int64_t leadNs_;
  const std::int64_t tailNs_;

  // Input thread → worker.
  SpscRing<TimedLevels, 1024> ring_;
  WakeSlot inputWake_;
  std::atomic<std::uint64_t> missedEdges_{0};
  std::atomic<bool> polling_{false};
  std::atomic<bool> unplugged_{false};
  // Bumped by the input thread after a reopen: the worker forgets which lines it last wrote.
  std::atomic<std::uint32_t> reopenings_{0};
  // Input thread only.
  std::optional<LineLevels> lastLevels_;
  bool haveCounts_ = false;
  int lastCounts_[3] = {0, 0, 0};  // cts, dsr, dcd of TIOCGICOUNT

  // Worker only.
  struct OutputChange {
    std::int64_t dueNs;
    bool keyDown;
  };
  std::unique_ptr<OutputChange[]> output_;  // a ring of kOutputCapacity, allocated at opening
  std::size_t outputHead_ = 0;
  std::size_t outputSize_ = 0;
  std::int64_t lastPassNs_ = 0;  // the time of the pass being run, CLOCK_MONOTONIC ns
  bool requestedDown_ = false;   // the keyer's last wish
  int writtenBits_ = 0;          // key and PTT lines as last written (clear at opening); -1 unknown
  std::uint32_t seenReopenings_ = 0;
  bool pttUp_ = false;
  std::int64_t pttDownNs_ = 0;  // when the PTT may drop, once the queue is empty and the key up

  std::atomic<bool> inputDone_{false};
  std::jthread input_;  // last: started after everything it reads
};

}  // namespace didada
