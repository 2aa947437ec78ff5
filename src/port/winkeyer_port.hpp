#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "port/port.hpp"
#include "port/port_error.hpp"
#include "port/text_keyer.hpp"

namespace didada {

// A WinKeyer (WK2, WK3 or a compatible keyer) on a serial line, 1200 baud 8N2. The keyer
// keys the radio with its own timing: the station's texts go to its buffer, held back while it
// says the buffer is two-thirds full; Stop clears it. Paddle echo is on, so what the operator
// sends with the keyer's paddle comes back as letters, and its speed pot reports its position.
//
// Threads: the Port calls come from the worker and do nothing but ReleaseKeyNow (one write,
// async-signal-safe); the TextKeyer calls come from the GUI thread and only queue; a thread of
// the port's own does all reading and writing of the line.
class WinKeyerPort final : public Port, public TextKeyer {
 public:
  // The speed pot's range, WPM.
  static constexpr int kPotMinWpm = 5;
  static constexpr int kPotRangeWpm = 35;

  // Opens `device` (a path), checks that a WinKeyer answers the echo test and opens it as host.
  // Errors are in the station's words (Windows-1251).
  static PortResult<WinKeyerPort> Open(const std::string& device);
  ~WinKeyerPort() override;
  WinKeyerPort(const WinKeyerPort&) = delete;
  WinKeyerPort& operator=(const WinKeyerPort&) = delete;

  // The keyer's firmware version as its host open gave it (23 for WK2 2.3, 30 or 31 for WK3).
  int Version() const { return version_; }

  // The station's own key line does not reach the radio; only the keyer keys it.
  void SetKeyingLine(bool /*keyDown*/) override {}
  void ReleaseKeyNow() noexcept override;
  TextKeyer* OwnTimingKeyer() override { return this; }

  void Send(const std::string& pattern) override;
  void Stop() override;
  void SetWpm(int wpm) override;
  void SetShape(const OwnTimingShape& shape) override;
  TextKeyerReport TakeReport() override;

 private:
  WinKeyerPort(int fd, int wakeFd, int version);
  void Run(std::stop_token stop);
  void Wake();
  // The line thread's look at the bytes the keyer sent.
  void OnKeyerByte(unsigned char byte);

  const int fd_;
  const int wakeFd_;  // eventfd: the GUI thread has queued something
  const int version_;

  // Between the GUI thread and the line thread.
  std::mutex mutex_;
  std::string commands_;  // immediate commands, sent at once whatever the buffer says
  std::string text_;      // buffer bytes, sent while the keyer has room
  int wpm_ = 20;
  TextKeyerReport report_;

  // The line thread's own.
  bool bufferFull_ = false;

  std::jthread thread_;
};

}  // namespace didada
