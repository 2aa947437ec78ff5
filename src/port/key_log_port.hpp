#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "port/port.hpp"
#include "port/port_error.hpp"

namespace didada {

// Wraps any port and records every write of the keying line as one line
// `<microseconds since the loop started> <0|1>` (1 = key down). Writes before the loop starts
// count from the opening of the log; a station that changes its port keeps one log, counted
// from the first loop's start, across the ports it keys (ReplaceInner).
//
// Written as it goes: the worker only puts each record into a preallocated single-producer
// ring (no lock, no allocation, no system call); the log's own writer thread empties the ring
// into the file at least every 100 ms and once more at destruction, so `tail -f` follows the
// keying and a crash loses at most the last 100 ms. A full ring drops the record (the worker
// never waits) and counts it; a write failure (a full disk) is reported once on stderr and in
// problems(). The destructor writes key-up through the log, writes what is left and closes; an
// exit() that skips the destructors (a library ending the program when the display goes)
// still writes what the ring holds.
// SetKeyingLine and OnLoopStart come from one thread at a time (the worker while it runs).
class KeyLogPort final : public Port {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  struct Problems {
    std::uint64_t lostRecords = 0;  // dropped because the ring was full
    int writeError = 0;             // errno of the first failed write, 0 when none
  };

  // Records the ring holds between two visits of the writer: far more than the keying makes
  // in 100 ms at any speed.
  static constexpr std::size_t kRingRecords = 1u << 14;

  // Creates or truncates the file and takes `inner` over. On failure (a PortError of kind
  // KeyLog) `inner` is left with the caller, so the port keeps working without a log.
  static PortResult<KeyLogPort> Open(std::unique_ptr<Port>& inner, const std::filesystem::path& file,
                                     Now now = &Clock::now);
  ~KeyLogPort() override;
  KeyLogPort(const KeyLogPort&) = delete;
  KeyLogPort& operator=(const KeyLogPort&) = delete;

  void SetKeyingLine(bool keyDown) override;
  std::optional<LineLevels> ReadLevels() override { return inner_->ReadLevels(); }
  bool Polled() const override { return inner_->Polled(); }
  void OnLoopStart(Clock::time_point start) override;
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override { return inner_->NextTimedLevels(untilNs); }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override { return inner_->OnPassTime(passTimeNs); }
  void SetInputWake(WorkerWake* wake) override { inner_->SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { inner_->ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return inner_->OwnTimingKeyer(); }

  Port& inner() { return *inner_; }
  // The port the log wraps, exchanged: the old one is handed back. While no worker runs.
  std::unique_ptr<Port> ReplaceInner(std::unique_ptr<Port> inner);
  // Any thread.
  Problems problems() const;

 private:
  struct Record {
    std::int64_t micros;
    bool keyDown;
  };

  KeyLogPort(std::unique_ptr<Port> inner, int fd, std::string name, Now now);
  void Push(Record record);
  void WriterLoop(std::stop_token stop);
  // Empties the ring into the file; the writer thread's, and exit()'s through WriteOutAtExit.
  void Drain(std::string& text);
  void WriteOut(std::string& text);
  static void WriteOutAtExit();

  std::unique_ptr<Port> inner_;
  const int fd_;
  const std::string name_;  // the file as the operator named it, for the one failure line
  Now now_;
  Clock::time_point start_;
  bool loopStarted_ = false;  // start_ is the first loop's

  std::unique_ptr<Record[]> ring_;
  std::atomic<std::uint64_t> written_{0};  // records put in; the worker's
  std::atomic<std::uint64_t> taken_{0};    // records taken out; the writer's
  std::atomic<std::uint64_t> lost_{0};
  std::atomic<int> writeError_{0};
  std::mutex drainMutex_;  // the writer thread and exit(); never the worker

  // Last member: started once everything above exists, stopped first.
  std::jthread writer_;
};

}  // namespace didada
