/*
 * Drops received changes around the station's own keying: SetKeyingLine records a key change, and
 * NextTimedLevels later turns it into the mute window that Muted checks.
 */
#include "audio/keying_mute_port.hpp"

namespace didada {

void KeyingMutePort::SetKeyingLine(bool keyDown) {
  input_->SetKeyingLine(keyDown);
  if (keyDown == keyDown_) return;
  keyDown_ = keyDown;
  changePending_ = true;
  changeNs_ = passNs_;
}

bool KeyingMutePort::Muted(std::int64_t timeNs) const {
  // With a 150 ms tail, key down at 1.0 s and up at 1.2 s mute times from 1.0 s up to, not
  // including, 1.35 s.
  if (timeNs < downNs_) return false;
  return upNs_ == kNever || timeNs < upNs_ + tailNs_;
}

std::optional<TimedLevels> KeyingMutePort::NextTimedLevels(std::int64_t untilNs) {
  if (changePending_ && changeNs_ <= untilNs) {
    changePending_ = false;
    if (keyDown_) {
      downNs_ = changeNs_;
      upNs_ = kNever;
      // The mark's real end would fall in the mute and be dropped, leaving the signal stuck on.
      if (shown_ && shown_->signal) {
        shown_->signal = false;
        return TimedLevels{changeNs_, *shown_};
      }
    } else {
      upNs_ = changeNs_;
    }
  }
  while (const std::optional<TimedLevels> change = input_->NextTimedLevels(untilNs)) {
    if (Muted(change->timeNs) || change->levels == shown_) continue;
    shown_ = change->levels;
    return change;
  }
  return std::nullopt;
}

std::unique_ptr<Port> MuteWhileKeying(std::unique_ptr<Port> input, const KeyingMute& mute) {
  if (!mute.enabled) return input;
  return std::make_unique<KeyingMutePort>(std::move(input), mute.tailNs);
}

}  // namespace didada
