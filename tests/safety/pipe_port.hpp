#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

#include "port/port.hpp"

namespace didada::testing {

// A port whose key release writes one byte ('U') into a pipe the test reads: write(2) is
// async-signal-safe, so a signal handler's release shows up there even from a dying child.
class PipePort final : public Port {
 public:
  explicit PipePort(int fd) : fd_(fd) {}
  void SetKeyingLine(bool /*keyDown*/) override {}
  std::optional<std::uint8_t> ReadStatus() override { return std::nullopt; }
  void ReleaseKeyNow() noexcept override {
    const char up = 'U';
    [[maybe_unused]] const ssize_t ignored = ::write(fd_, &up, 1);
  }

 private:
  int fd_;
};

}  // namespace didada::testing
