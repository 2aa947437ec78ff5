#pragma once

#include <cstdint>

#include "port/worker_wake.hpp"

namespace didada {

// The clock the station loop paces itself by: CLOCK_MONOTONIC in nanoseconds, and a sleep to an
// absolute time on the same clock. A seam, so that tests drive the pacer with a clock of their
// own. Called from the worker thread only.
class LoopClock {
 public:
  virtual ~LoopClock() = default;
  virtual std::int64_t NowNs() = 0;
  // Returns at or after deadlineNs (an early return on a signal is retried inside), or at once
  // when the deadline has passed.
  virtual void SleepUntilNs(std::int64_t deadlineNs) = 0;
  // Returns at deadlineNs or earlier when `wake` is notified (then true). A clock that cannot
  // be woken sleeps to the deadline.
  virtual bool WaitUntilNs(std::int64_t deadlineNs, WorkerWake& /*wake*/) {
    SleepUntilNs(deadlineNs);
    return false;
  }
};

// The real one: clock_gettime, clock_nanosleep(TIMER_ABSTIME) and a futex wait with an absolute
// deadline on CLOCK_MONOTONIC. How late a
// sleep ends depends on the calling thread's timer slack, which the loop sets to 1 ns.
class MonotonicClock final : public LoopClock {
 public:
  std::int64_t NowNs() override;
  void SleepUntilNs(std::int64_t deadlineNs) override;
  bool WaitUntilNs(std::int64_t deadlineNs, WorkerWake& wake) override { return wake.WaitUntil(deadlineNs); }
};

// CLOCK_MONOTONIC now, in nanoseconds; the same clock as std::chrono::steady_clock on Linux.
std::int64_t MonotonicNowNs();

}  // namespace didada
