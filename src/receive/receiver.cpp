#include "receive/receiver.hpp"

#include <algorithm>

#include "text/number.hpp"

namespace didada {

namespace {

constexpr double kDotDashFactor = 1.73;
constexpr double kLetterGapFactor = 2.9;
constexpr double kWordGapFactor = 2.0;
// A character averages 12 units, so units per second × 60 / 12 is characters per minute.
constexpr double kUnitsPerSecondToCharsPerMinute = 5.0;

}  // namespace

Receiver::Receiver(ReceiveSink& sink) : sink_(sink) { history_.fill(kInitialRun); }

void Receiver::OnSignalChange(int level) {
  const int newLevel = level == 0 ? 0 : 1;
  // The run that has just ended takes part in the thresholds it is classified against.
  std::shift_right(history_.begin(), history_.end(), 1);
  history_.front() = runPasses_;
  const std::int64_t dot = *std::min_element(history_.begin(), history_.end());
  dotEstimate_.store(dot, std::memory_order_relaxed);
  // Each product is rounded before the next factor applies: 3 → 5, 14 (not 15), 28.
  thresholds_.dotDash = RoundHalfEven(static_cast<double>(dot) * kDotDashFactor);
  thresholds_.letterGap = RoundHalfEven(static_cast<double>(thresholds_.dotDash) * kLetterGapFactor);
  thresholds_.wordGap = RoundHalfEven(static_cast<double>(thresholds_.letterGap) * kWordGapFactor);

  const bool isLong = runPasses_ > thresholds_.dotDash;
  const bool markEnded = newLevel == 1;
  ReceiveEvent piece;
  if (markEnded) {
    piece = isLong ? ReceiveEvent::Dash : ReceiveEvent::Dot;
  } else {
    piece = isLong ? ReceiveEvent::LetterGap : ReceiveEvent::ElementGap;
  }
  sink_.OnReceiveEvent(piece);
  runPasses_ = 0;
  level_ = newLevel;
}

void Receiver::OnTimingTick() {
  runPasses_ = runPasses_ == kMaxRunPasses ? 0 : runPasses_ + 1;
  // A mark is never cut by a timeout: only spaces are timed. Equality tests, so each fires once
  // per space (again only after the count wraps); equal thresholds give the letter gap alone.
  if (level_ != 1) return;
  if (runPasses_ == thresholds_.letterGap) {
    sink_.OnReceiveEvent(ReceiveEvent::LetterGap);
  } else if (runPasses_ == thresholds_.wordGap) {
    sink_.OnReceiveEvent(ReceiveEvent::WordGap);
  }
}

std::int64_t Receiver::TicksTo(std::int64_t target) const {
  if (target < 0 || target > kMaxRunPasses) return kNoTimeout;
  // The count goes runPasses_ + 1, ..., kMaxRunPasses, 0, 1, ...: a cycle of kMaxRunPasses + 1.
  const std::int64_t ticks = target - runPasses_;
  return ticks > 0 ? ticks : ticks + kMaxRunPasses + 1;
}

std::int64_t Receiver::TicksToNextTimeout() const {
  if (level_ != 1) return kNoTimeout;
  return std::min(TicksTo(thresholds_.letterGap), TicksTo(thresholds_.wordGap));
}

void Receiver::OnTimingTicks(std::int64_t passes) {
  while (passes > 0) {
    const std::int64_t toEvent = TicksToNextTimeout();
    if (toEvent > passes) {
      runPasses_ = (runPasses_ + passes) % (kMaxRunPasses + 1);
      return;
    }
    // The ticks before the event change nothing else; the event's own tick is the real one.
    runPasses_ = (runPasses_ + toEvent - 1) % (kMaxRunPasses + 1);
    OnTimingTick();
    passes -= toEvent;
  }
}

std::optional<std::int64_t> Receiver::OnSecondGate(std::int64_t passes) const {
  const std::int64_t dot = DotEstimate();
  if (dot == 0) return std::nullopt;
  return RoundHalfEven(kUnitsPerSecondToCharsPerMinute * static_cast<double>(passes) / static_cast<double>(dot));
}

}  // namespace didada
