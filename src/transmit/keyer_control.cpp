/*
 * Turns the operator's speed and shape settings into the pass counts and thousandths that Keyer
 * works with. TxSpeed is recomputed before UnitLoops, which divides by it. A new loop rate is only
 * stored, and reaches the keyer at the next event that recomputes UnitLoops.
 */
#include "transmit/keyer_control.hpp"

#include <algorithm>
#include <cmath>

#include "transmit/speed.hpp"

namespace didada {
namespace {

constexpr int kMinSpeedIndex = 1;
constexpr int kMaxSpeedIndex = 128;
constexpr double kMinWeight = 2.5;
constexpr double kMaxWeight = 4.5;
constexpr double kDefaultWeight = 3.0;

}  // namespace

// speedIndex_ is declared before txSpeed_, so it already holds 25 here.
KeyerControl::KeyerControl(Keyer& keyer) : keyer_(keyer), txSpeed_(TxSpeedFor(speedIndex_)) {}

void KeyerControl::SetLoopRate(std::int64_t loopRate) { loopRate_ = loopRate; }

void KeyerControl::OnSpeedChange(int speedIndex) {
  speedIndex_ = std::clamp(speedIndex, kMinSpeedIndex, kMaxSpeedIndex);
  RecomputeTxSpeed();
  RecomputeUnitLoops();
}

void KeyerControl::SetShape(double weight, double overallWpm) {
  // std::clamp would let NaN through, so non-finite input takes the default instead.
  weight_ = std::isfinite(weight) ? std::clamp(weight, kMinWeight, kMaxWeight) : kDefaultWeight;
  overallWpm_ = std::isfinite(overallWpm) ? std::max(0.0, overallWpm) : 0.0;
  ApplyShape();
}

// Weight 4.5 gives 1500 per dash unit, 2.5 gives 833; the gap stretch depends on TxSpeed too.
void KeyerControl::ApplyShape() {
  // The pattern's dash is three units: each of them lasts weight / 3 of a unit.
  const std::int64_t dash = weight_ == kDefaultWeight ? 1000 : std::llround(1000.0 * weight_ / 3.0);
  keyer_.SetShape(dash, FarnsworthGapPermille(TxSpeedFor(speedIndex_), overallWpm_));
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
  ApplyShape();
}

void KeyerControl::RecomputeUnitLoops() { keyer_.SetUnitLoops(UnitLoopsFor(loopRate_, txSpeed_)); }

}  // namespace didada
