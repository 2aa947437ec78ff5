#pragma once

namespace didada {

// A logger's speed in words per minute against the station's speed control (1..128, whose
// TxSpeed counts characters of twelve units: a WPM word of fifty units is 50/12 of them).
// The position whose speed is nearest to `wpm`.
int SpeedIndexForWpm(int wpm);
// The speed of a position in WPM, to the nearest whole word.
int WpmForSpeedIndex(int speedIndex);
// Units keyed in `seconds` at a position's speed, rounded to the nearest unit.
long UnitsInSeconds(int speedIndex, int seconds);

}  // namespace didada
