#pragma once

namespace didada {

// A logger's speed in words per minute against the station's speed control (1..128, whose
// TxSpeed counts characters of twelve units: a WPM word of fifty units is 50/12 of them).
// The position whose speed is nearest to `wpm`.
int SpeedIndexForWpm(int wpm);
// The speed of a position in WPM, to the nearest whole word.
int WpmForSpeedIndex(int speedIndex);
// The position `steps` whole words per minute away from `speedIndex`'s WPM (negative: slower):
// the position nearest to that speed, and always at least one position on; at the ends of the
// range the end. The speed control's steps when the operator counts in WPM.
int SpeedIndexSteppedByWpm(int speedIndex, int steps);
// Units keyed in `seconds` at a position's speed, rounded to the nearest unit.
long UnitsInSeconds(int speedIndex, int seconds);

}  // namespace didada
