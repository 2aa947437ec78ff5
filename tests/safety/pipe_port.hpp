#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

#include "loop/key_hold.hpp"
#include "port/port.hpp"

namespace didada::testing {

// A port whose key release writes one byte into a pipe the test reads: write(2) is
// async-signal-safe, so a signal handler's release shows up there even from a dying child.
// The byte is 'U', or 'H' when `hold` is given and was already set at the release.
class PipePort final : public Port {
 public:
  explicit PipePort(int fd, const KeyHold* hold = nullptr) : fd_(fd), hold_(hold) {}
  void SetKeyingLine(bool /*keyDown*/) override {}
  void ReleaseKeyNow() noexcept override {
    const char up = hold_ != nullptr && hold_->Held() ? 'H' : 'U';
    [[maybe_unused]] const ssize_t ignored = ::write(fd_, &up, 1);
  }

 private:
  int fd_;
  const KeyHold* hold_;
};

}  // namespace didada::testing
