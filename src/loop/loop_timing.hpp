#pragma once

#include <cstdint>

namespace didada {

// How the station loop paces itself. Pass k belongs to t0 + k·tickNs on CLOCK_MONOTONIC.
struct LoopTiming {
  // τ: 20 µs, 50 000 passes per second, chosen from the loop benchmark on the development
  // machines: 42 passes per unit at the fastest speed (0.84 ms), about a third of a core for
  // the sleep and wake-up of every pass; 10 µs doubled that cost without keying any closer.
  static constexpr std::int64_t kDefaultTickNs = 20'000;

  std::int64_t tickNs = kDefaultTickNs;
  // Before a pass that writes a change of the key line the loop does not sleep but spins for
  // this long: a sleep ends tens of microseconds late, a spin within a microsecond.
  std::int64_t spinNs = 250'000;
  // A pass later than this (the process was stopped, the machine paused) is not caught up
  // pass by pass, which would key a burst of units at once: the lost time is dropped and the
  // passes go on from now. Shorter delays (preemption, a scheduler tick) are caught up.
  std::int64_t maxCatchUpNs = 100'000'000;
  // SCHED_FIFO priority the worker asks for; 0: it does not ask and runs at normal priority.
  int realTimePriority = 10;
};

}  // namespace didada
