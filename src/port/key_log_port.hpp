#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "port/port.hpp"
#include "port/port_error.hpp"

namespace didada {

// Wraps any port and records every write of the keying line as one line
// `<microseconds since the loop started> <0|1>` (1 = key down). Writes before the loop starts
// count from the opening of the log. Buffered; the file is complete once the port is destroyed.
// Same thread contract as the wrapped port.
class KeyLogPort final : public Port {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  // Creates or truncates the file and takes `inner` over. On failure (a PortError of kind
  // KeyLog) `inner` is left with the caller, so the port keeps working without a log.
  static std::variant<std::unique_ptr<KeyLogPort>, PortError> Open(std::unique_ptr<Port>& inner,
                                                                   const std::filesystem::path& file,
                                                                   Now now = &Clock::now);
  ~KeyLogPort() override;
  KeyLogPort(const KeyLogPort&) = delete;
  KeyLogPort& operator=(const KeyLogPort&) = delete;

  void SetKeyingLine(bool keyDown) override;
  std::optional<std::uint8_t> ReadStatus() override { return inner_->ReadStatus(); }
  void OnLoopStart(Clock::time_point start) override;
  std::optional<TimedStatus> NextTimedStatus(std::int64_t untilNs) override { return inner_->NextTimedStatus(untilNs); }
  void ReleaseKeyNow() noexcept override { inner_->ReleaseKeyNow(); }

  Port& inner() { return *inner_; }

 private:
  KeyLogPort(std::unique_ptr<Port> inner, std::FILE* file, Now now);

  std::unique_ptr<Port> inner_;
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // the stdio buffer, freed after fclose
  Now now_;
  Clock::time_point start_;
};

}  // namespace didada
