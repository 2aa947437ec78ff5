#pragma once

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <linux/serial.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <vector>

#include "port/serial_system.hpp"

namespace didada::testing {

// A serial adapter in memory behind the seam: the test scripts the input lines with their
// times, unplugs and replugs it; a waiting TIOCMIWAIT wakes at each scripted change.
// Thread-safe: the port's input thread and the test (as the worker) call it at once.
class FakeSerial final : public SerialSystem {
 public:
  static constexpr int kFd = 7;
  static constexpr int kReopenFd = 9;
  static constexpr unsigned long kOpen = 0;  // stands for open() in `failing`

  struct Write {
    unsigned long request;
    int bits;
    std::int64_t timeNs;
  };

  // ---- the test's side ----
  void Fail(unsigned long request, int errorNumber) {
    std::lock_guard lock(mutex_);
    failing_ = request;
    failErrno_ = errorNumber;
  }
  void NoWait() {
    std::lock_guard lock(mutex_);
    noWait_ = true;
  }
  void SetDriver(std::string driver) {
    std::lock_guard lock(mutex_);
    driver_ = std::move(driver);
  }
  void SetClock(std::int64_t nowNs) {
    std::lock_guard lock(mutex_);
    nowNs_ = nowNs;
  }
  // The input lines become `bits` at `timeNs`; the driver counts `edges` changes on each line
  // that differs (more than one: edges the port never saw).
  // With TIOCMIWAIT it first waits for the port to be waiting, as an edge on the wire would
  // find it (between two waits the real driver only counts the edge).
  void SetInputs(int bits, std::int64_t timeNs, int edges = 1) {
    {
      std::unique_lock lock(mutex_);
      if (!noWait_) changed_.wait_for(lock, std::chrono::seconds(5), [&] { return waiters_ > 0; });
      const int changed = (lines_ ^ bits) & (TIOCM_CTS | TIOCM_DSR | TIOCM_CD);
      if (changed & TIOCM_CTS) counts_.cts += edges;
      if (changed & TIOCM_DSR) counts_.dsr += edges;
      if (changed & TIOCM_CD) counts_.dcd += edges;
      lines_ = (lines_ & (TIOCM_DTR | TIOCM_RTS)) | bits;
      nowNs_ = timeNs;
      ++generation_;
    }
    changed_.notify_all();
  }
  void Unplug(bool unplugged) {
    {
      std::lock_guard lock(mutex_);
      unplugged_ = unplugged;
      if (!unplugged) lines_ = TIOCM_DTR | TIOCM_RTS;  // as Linux leaves them on open
      ++generation_;
    }
    changed_.notify_all();
  }
  int lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<Write> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  std::vector<unsigned long> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> notes() {
    std::lock_guard lock(mutex_);
    return notes_;
  }
  int openFlags() {
    std::lock_guard lock(mutex_);
    return openFlags_;
  }
  std::vector<int> closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  int dup3s() {
    std::lock_guard lock(mutex_);
    return dup3s_;
  }

  // ---- the port's side ----
  int Open(const char* /*path*/, int flags) override {
    std::lock_guard lock(mutex_);
    openFlags_ = flags;
    if (unplugged_) return SetErrno(ENOENT);
    if (failing_ == kOpen) return SetErrno(failErrno_);
    lines_ = TIOCM_DTR | TIOCM_RTS | (lines_ & ~(TIOCM_DTR | TIOCM_RTS));
    return opens_++ == 0 ? kFd : kReopenFd;
  }
  int Ioctl(int /*fd*/, unsigned long request, void* argument) override {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    if (request == failing_) return SetErrno(failErrno_);
    if (unplugged_) return SetErrno(EIO);
    switch (request) {
      case TIOCMBIS:
      case TIOCMBIC: {
        const int bits = *static_cast<int*>(argument);
        lines_ = request == TIOCMBIS ? (lines_ | bits) : (lines_ & ~bits);
        writes_.push_back(Write{request, bits, nowNs_});
        return 0;
      }
      case TIOCMGET:
        *static_cast<int*>(argument) = lines_;
        return 0;
      case TIOCGICOUNT:
        *static_cast<serial_icounter_struct*>(argument) = counts_;
        return 0;
      case TIOCMIWAIT: {
        if (noWait_) return SetErrno(EINVAL);
        const std::uint64_t entry = generation_;
        ++waiters_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return generation_ != entry || interrupted_; });
        --waiters_;
        if (interrupted_) {
          interrupted_ = false;
          return SetErrno(EINTR);
        }
        return unplugged_ ? SetErrno(EIO) : 0;
      }
      default:
        return 0;
    }
  }
  int Close(int fd) override {
    std::lock_guard lock(mutex_);
    closed_.push_back(fd);
    return 0;
  }
  int Dup3(int /*from*/, int /*to*/, int /*flags*/) override {
    std::lock_guard lock(mutex_);
    ++dup3s_;
    return kFd;
  }
  std::int64_t NowNs() override {
    std::lock_guard lock(mutex_);
    return nowNs_;
  }
  void SleepUntilNs(std::int64_t /*deadlineNs*/) override {
    // Real time, not the scripted clock: the polling and reopening loops must not spin.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::microseconds(200), [&] { return interrupted_; });
    interrupted_ = false;
  }
  void Interrupt(pthread_t /*thread*/) override {
    {
      std::lock_guard lock(mutex_);
      interrupted_ = true;
    }
    changed_.notify_all();
  }
  std::string DriverName(const std::string& /*path*/) override {
    std::lock_guard lock(mutex_);
    return driver_;
  }
  void Note(std::string_view utf8Line) override {
    std::lock_guard lock(mutex_);
    notes_.emplace_back(utf8Line);
  }

 private:
  int SetErrno(int errorNumber) {
    errno = errorNumber;
    return -1;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned long failing_ = ~0ul;
  int failErrno_ = 0;
  bool noWait_ = false;
  bool unplugged_ = false;
  bool interrupted_ = false;
  int waiters_ = 0;  // threads in TIOCMIWAIT
  std::string driver_;
  std::int64_t nowNs_ = 1'000'000'000;
  int lines_ = 0;
  serial_icounter_struct counts_{};
  std::uint64_t generation_ = 0;
  int openFlags_ = 0;
  int opens_ = 0;
  int dup3s_ = 0;
  std::vector<unsigned long> requests_;
  std::vector<Write> writes_;
  std::vector<std::string> notes_;
  std::vector<int> closed_;
};

}  // namespace didada::testing
