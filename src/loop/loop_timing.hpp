#pragma once

#include <cstdint>

namespace didada {

// How the station loop paces itself. Pass k belongs to t0 + k·tickNs on CLOCK_MONOTONIC.
struct LoopTiming {
  // τ: 20 µs, 50 000 passes per second: 42 passes per unit at the fastest speed (0.84 ms).
  // Every duration of the keyer and the receiver is a count of these passes.
  static constexpr std::int64_t kDefaultTickNs = 20'000;

  enum class Pacing {
    // The loop sleeps to the next pass that has something to do (a unit of the keyer, a
    // receiver timeout, a port's input or delayed output, a poll, the one-second gate) and runs
    // the passes in between in one step, woken early by any input.
    Due,
    // The loop wakes for every pass: the reference the due pacing is measured against.
    EveryPass,
  };

  std::int64_t tickNs = kDefaultTickNs;
  Pacing pacing = Pacing::Due;
  // Before a pass that changes the key line the loop does not sleep but spins for this long:
  // a sleep ends tens of microseconds late, a spin within a microsecond. 100 µs: the keying
  // benchmark's lateness is no better with more, and the processor time grows with it.
  std::int64_t spinNs = 100'000;
  // A pass later than this (the process was stopped, the machine paused) is not caught up
  // pass by pass, which would key a burst of units at once: the lost time is dropped and the
  // passes go on from now. Shorter delays (preemption, a scheduler tick) are caught up.
  std::int64_t maxCatchUpNs = 100'000'000;
  // SCHED_FIFO priority the worker asks for; 0: it does not ask and runs at normal priority.
  int realTimePriority = 10;
};

}  // namespace didada
