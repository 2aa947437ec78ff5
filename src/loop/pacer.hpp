#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "loop/loop_clock.hpp"
#include "loop/loop_timing.hpp"

namespace didada {

// Paces the station loop to absolute deadlines: pass k is due at t0 + k·τ. A pass that starts
// late is followed by the missed passes at once, so a preemption costs jitter and never an
// accumulated error. Between deadlines the pacer sleeps; it spins only for the last stretch
// before a pass that changes the key line. Worker thread, except the statistics.
class Pacer {
 public:
  // No edge is known to come: the pacer sleeps to every deadline.
  static constexpr std::int64_t kNoEdge = std::numeric_limits<std::int64_t>::max();

  Pacer(LoopClock& clock, const LoopTiming& timing);

  // Pass 0 is due now; returns its time, t0.
  std::int64_t Start();

  // Waits until the next pass is due and returns its time. passesToEdge: how many passes from
  // the one just run to the next pass that changes the key line (1: the next one), kNoEdge
  // when none is known.
  std::int64_t NextPass(std::int64_t passesToEdge);

  // Any thread. Passes that started more than one tick after their deadline.
  std::uint64_t LatePasses() const { return latePasses_.load(std::memory_order_relaxed); }
  // Any thread. Times the deadlines were moved because the clock jumped or the loop was held
  // up longer than it catches up.
  std::uint64_t Realignments() const { return realignments_.load(std::memory_order_relaxed); }

 private:
  LoopClock& clock_;
  const std::int64_t tickNs_;
  const std::int64_t spinNs_;
  const std::int64_t maxCatchUpNs_;
  std::int64_t t0Ns_ = 0;
  std::int64_t next_ = 0;  // the pass NextPass returns next
  std::atomic<std::uint64_t> latePasses_{0};
  std::atomic<std::uint64_t> realignments_{0};
};

}  // namespace didada
