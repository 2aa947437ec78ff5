#include "loop/wake_flag.hpp"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace didada {

WakeFlag::WakeFlag() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeFlag::~WakeFlag() { ::close(fd_); }

// Both sides are read-modify-writes with acquire and release: when Request() finds the flag
// set, the Acknowledge() that clears it reads Request()'s write, so the hand-over made before
// Request() is visible to the GUI once it has acknowledged.
void WakeFlag::Request() {
  if (pending_.exchange(true, std::memory_order_acq_rel)) return;
  const std::uint64_t one = 1;
  // Non-blocking; it can only fail when the counter is near 2^64, which one write per wake
  // never reaches, so the result is not needed.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void WakeFlag::Acknowledge() {
  // Emptied before the flag is cleared: a Request() after the clear writes again, and that
  // write is never swallowed by this read.
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
  pending_.exchange(false, std::memory_order_acq_rel);
}

}  // namespace didada
