#include "audio/keying_mute_port.hpp"

namespace didada {

void KeyingMutePort::SetKeyingLine(bool keyDown) {
  input_->SetKeyingLine(keyDown);
  if (keyDown == keyDown_) return;
  keyDown_ = keyDown;
  changePending_ = true;
}

bool KeyingMutePort::Muted(std::int64_t timeNs) const {
  if (timeNs < downNs_) return false;
  return upNs_ == kNever || timeNs < upNs_ + tailNs_;
}

std::optional<TimedStatus> KeyingMutePort::NextTimedStatus(std::int64_t untilNs) {
  if (changePending_) {
    changePending_ = false;
    if (keyDown_) {
      downNs_ = untilNs;
      upNs_ = kNever;
      if (shown_ && (*shown_ & kNoSignal) == 0) {
        shown_ = static_cast<std::uint8_t>(*shown_ | kNoSignal);
        return TimedStatus{untilNs, *shown_};
      }
    } else {
      upNs_ = untilNs;
    }
  }
  while (const std::optional<TimedStatus> change = input_->NextTimedStatus(untilNs)) {
    if (Muted(change->timeNs) || change->status == shown_) continue;
    shown_ = change->status;
    return change;
  }
  return std::nullopt;
}

std::unique_ptr<Port> MuteWhileKeying(std::unique_ptr<Port> input, const KeyingMute& mute) {
  if (!mute.enabled) return input;
  return std::make_unique<KeyingMutePort>(std::move(input), mute.tailNs);
}

}  // namespace didada
