#pragma once

#include <cstdint>
#include <optional>

#include "transmit/keyer.hpp"

namespace didada {

// GUI thread: decides when TxSpeed and UnitLoops are recomputed. UnitLoops rests on the LoopRate
// of the moment of an event; a later LoopRate changes nothing until the next speed change, "Авто"
// change or mode initialisation.
class KeyerControl {
 public:
  // SpeedIndex 25, TxSpeed 61 (not yet shown), LoopRate 0, "Авто" off; UnitLoops stays unset.
  explicit KeyerControl(Keyer& keyer);

  // The one-second gate: passes counted in the last closed window. Changes nothing else.
  void SetLoopRate(std::int64_t loopRate);
  // The speed spin control moved (1..128; a value outside is taken as the nearest end):
  // TxSpeed recomputed and shown, then UnitLoops recomputed.
  void OnSpeedChange(int speedIndex);
  // The transmit "Авто" box changed: UnitLoops recomputed, then the flag taken from the box.
  void OnAutoChange(bool autoChecked);
  // The mode-initialisation timer (350, 700, 1050 ms): as OnAutoChange, then TxSpeed recomputed
  // and shown and UnitLoops recomputed again.
  void OnModeInitialisation(bool autoChecked);

  // The operator's shape of the signs: weight, the dash over the dot (2.5..4.5; 3 keys as the
  // patterns are), and the overall speed in WPM the gaps between characters and words are
  // stretched to (0: none); the signs stay at TxSpeed. Values outside are taken as the nearest
  // end. Applied at once, and again at every speed change.
  void SetShape(double weight, double overallWpm);
  double Weight() const { return weight_; }
  double OverallWpm() const { return overallWpm_; }

  std::int64_t TxSpeed() const { return txSpeed_; }
  // nullopt until first shown: the label reads "Перед".
  std::optional<std::int64_t> ShownTxSpeed() const { return shownTxSpeed_; }
  std::int64_t LoopRate() const { return loopRate_; }
  int SpeedIndex() const { return speedIndex_; }

 private:
  void RecomputeTxSpeed();
  void RecomputeUnitLoops();
  void ApplyShape();

  Keyer& keyer_;
  int speedIndex_ = 25;
  std::int64_t txSpeed_;
  std::optional<std::int64_t> shownTxSpeed_;
  std::int64_t loopRate_ = 0;  // passes per second
  double weight_ = 3.0;
  double overallWpm_ = 0;
};

}  // namespace didada
