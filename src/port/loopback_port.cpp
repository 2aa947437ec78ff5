#include "port/loopback_port.hpp"

namespace didada {

void LoopbackPort::SetKeyingLine(bool keyDown) {
  down_ = keyDown;
  // A change the loop has not yet taken is replaced: the line shows only the last write.
  change_ = TimedLevels{passNs_ == kNever ? passNs_ : passNs_ + 1, LineLevels{keyDown, false}};
}

void LoopbackPort::OnLoopStart(std::chrono::steady_clock::time_point start) {
  startNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  passNs_ = startNs_;
}

std::int64_t LoopbackPort::OnPassTime(std::int64_t passTimeNs) {
  passNs_ = passTimeNs;
  return kNever;
}

std::optional<TimedLevels> LoopbackPort::NextTimedLevels(std::int64_t untilNs) {
  if (!idleSent_) {
    idleSent_ = true;
    if (!change_) return TimedLevels{startNs_, LineLevels{}};
  }
  if (!change_ || change_->timeNs > untilNs) return std::nullopt;
  const TimedLevels taken = *change_;
  change_.reset();
  return taken;
}

}  // namespace didada
