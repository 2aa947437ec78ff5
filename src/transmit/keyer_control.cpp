#include "transmit/keyer_control.hpp"

#include <algorithm>

#include "transmit/speed.hpp"

namespace didada {
namespace {

constexpr int kMinSpeedIndex = 1;
constexpr int kMaxSpeedIndex = 128;

}  // namespace

KeyerControl::KeyerControl(Keyer& keyer) : keyer_(keyer), txSpeed_(TxSpeedFor(speedIndex_)) {}

void KeyerControl::SetLoopRate(std::int64_t loopRate) { loopRate_ = loopRate; }

void KeyerControl::OnSpeedChange(int speedIndex) {
  speedIndex_ = std::clamp(speedIndex, kMinSpeedIndex, kMaxSpeedIndex);
  RecomputeTxSpeed();
  RecomputeUnitLoops();
}

void KeyerControl::OnAutoChange(bool autoChecked) {
  RecomputeUnitLoops();
  keyer_.SetAuto(autoChecked);
}

void KeyerControl::OnModeInitialisation(bool autoChecked) {
  OnAutoChange(autoChecked);
  RecomputeTxSpeed();
  RecomputeUnitLoops();
}

void KeyerControl::RecomputeTxSpeed() {
  txSpeed_ = TxSpeedFor(speedIndex_);
  shownTxSpeed_ = txSpeed_;
}

void KeyerControl::RecomputeUnitLoops() { keyer_.SetUnitLoops(UnitLoopsFor(loopRate_, txSpeed_)); }

}  // namespace didada
