#include "loop/loop_clock.hpp"

#include <cerrno>
#include <ctime>

namespace didada {

std::int64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t MonotonicClock::NowNs() { return MonotonicNowNs(); }

void MonotonicClock::SleepUntilNs(std::int64_t deadlineNs) {
  timespec deadline{};
  deadline.tv_sec = static_cast<std::time_t>(deadlineNs / 1'000'000'000);
  deadline.tv_nsec = static_cast<long>(deadlineNs % 1'000'000'000);
  // clock_nanosleep returns the error number itself; EINTR means a signal woke us early.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace didada
