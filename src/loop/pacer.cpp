#include "loop/pacer.hpp"

#include <algorithm>

namespace didada {

Pacer::Pacer(LoopClock& clock, const LoopTiming& timing)
    : clock_(clock),
      tickNs_(std::max<std::int64_t>(1, timing.tickNs)),
      spinNs_(std::max<std::int64_t>(0, timing.spinNs)),
      maxCatchUpNs_(std::max(timing.maxCatchUpNs, tickNs_)) {}

std::int64_t Pacer::Start() {
  t0Ns_ = clock_.NowNs();
  next_ = 0;
  return t0Ns_;
}

std::int64_t Pacer::NextPass(std::int64_t passesToEdge) {
  const std::int64_t pass = next_++;
  std::int64_t deadline = t0Ns_ + pass * tickNs_;
  std::int64_t now = clock_.NowNs();
  // The previous pass was due one tick before this one and has run, so a deadline more than a
  // tick ahead means the clock went back; one too far behind, that it jumped or the thread was
  // stopped. Either way the deadlines are moved so that this pass is due now.
  if (now - deadline > maxCatchUpNs_ || deadline - now > tickNs_) {
    t0Ns_ += now - deadline;
    deadline = now;
    realignments_.fetch_add(1, std::memory_order_relaxed);
  }
  if (now < deadline) {
    const std::int64_t edgePasses = std::max<std::int64_t>(1, passesToEdge);
    const bool edgeSoon =
        edgePasses != kNoEdge && edgePasses - 1 <= (spinNs_ - (deadline - now)) / tickNs_ && deadline - now <= spinNs_;
    if (edgeSoon) {
      while (now < deadline) now = clock_.NowNs();
    } else {
      clock_.SleepUntilNs(deadline);
      now = clock_.NowNs();
    }
  }
  if (now - deadline > tickNs_) latePasses_.fetch_add(1, std::memory_order_relaxed);
  return deadline;
}

}  // namespace didada
