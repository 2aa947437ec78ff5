#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "shim/shim_state.hpp"

namespace didada::shim {

// The test's side of the shim: a fresh pty whose slave the shim makes a serial port, and the
// state file that carries its lines. Sets the shim's variables in this process's environment
// (a child started afterwards inherits them).
class ShimLines {
 public:
  explicit ShimLines(const std::string& stateFile) : stateFile_(stateFile) {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    device_ = name;
    const int fd = open(stateFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(ShimState)) != 0) throw std::runtime_error("state file");
    void* mapped = mmap(nullptr, sizeof(ShimState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap");
    state_ = static_cast<ShimState*>(mapped);
    // Linux raises DTR and RTS on open; the emulated port starts that way.
    state_->lines.store(TIOCM_DTR | TIOCM_RTS);
    setenv(kDeviceVariable, device_.c_str(), 1);
    setenv(kStateVariable, stateFile.c_str(), 1);
  }
  ~ShimLines() {
    munmap(state_, sizeof(ShimState));
    close(slave_);
    close(master_);
    unlink(stateFile_.c_str());
  }
  ShimLines(const ShimLines&) = delete;
  ShimLines& operator=(const ShimLines&) = delete;

  const std::string& device() const { return device_; }

  // Sets or clears one input line (TIOCM_CTS, TIOCM_DSR, TIOCM_CD) and wakes the waiters.
  // Returns the CLOCK_MONOTONIC time of the change, ns.
  std::int64_t SetInput(int line, bool on) {
    const std::uint32_t bit = static_cast<std::uint32_t>(line);
    const std::uint32_t before = on ? state_->lines.fetch_or(bit) : state_->lines.fetch_and(~bit);
    const std::int64_t timeNs = NowNs();
    if (((before & bit) != 0) == on) return timeNs;
    if (line == TIOCM_CTS) state_->cts.fetch_add(1);
    if (line == TIOCM_DSR) state_->dsr.fetch_add(1);
    if (line == TIOCM_CD) state_->dcd.fetch_add(1);
    Wake();
    return timeNs;
  }
  void Unplug(bool unplugged) {
    state_->unplugged.store(unplugged ? 1 : 0);
    Wake();
  }
  std::uint32_t lines() const { return state_->lines.load(); }

  // Every write of DTR or RTS so far.
  std::vector<OutputChange> Outputs() const {
    const std::uint32_t count = std::min(state_->logged.load(), ShimState::kLogCapacity);
    return std::vector<OutputChange>(state_->log, state_->log + count);
  }

  static std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }

 private:
  void Wake() {
    state_->sequence.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state_->sequence), FUTEX_WAKE, 1 << 30, nullptr, nullptr, 0);
  }

  std::string stateFile_;
  std::string device_;
  int master_ = -1;
  int slave_ = -1;
  ShimState* state_ = nullptr;
};

}  // namespace didada::shim
