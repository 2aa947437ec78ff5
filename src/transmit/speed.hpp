#pragma once

#include <cstdint>

namespace didada {

// Transmit speed in characters per minute for a position of the speed spin control (1..128):
// 20 × 1.0455^speedIndex, to the nearest integer, halves to even. 25 → 61.
std::int64_t TxSpeedFor(int speedIndex);

// StationLoop passes per Morse unit: one unit lasts 5 / txSpeed seconds, so 5 × loopRate /
// txSpeed passes, to the nearest integer, halves to even. A loopRate of 0 (no one-second window
// closed yet) gives 0: a unit every pass. A txSpeed that is not positive cannot come from
// TxSpeedFor over the control's range and also gives 0 rather than a division by zero.
std::int64_t UnitLoopsFor(std::int64_t loopRate, std::int64_t txSpeed);

// Words per minute by the PARIS word of 50 units: one unit is 1.2 s / WPM, so at a unit of
// 5 / txSpeed seconds WPM = 0.24 × txSpeed. 61 characters a minute are 14.64 WPM.
double WordsPerMinute(std::int64_t txSpeed);

// How much longer than at the character speed a unit of the gaps between characters and
// words lasts so that the text goes at `overallWpm` (in thousandths, 1000: as they are); the
// signs themselves stay at txSpeed. The 50 units of PARIS are 31 units of signs and 19 of
// gaps: 19 gap units of t seconds make the word last 60 / overallWpm s. An overall speed of 0
// (off) or at least the character speed gives 1000.
std::int64_t FarnsworthGapPermille(std::int64_t txSpeed, double overallWpm);

}  // namespace didada
