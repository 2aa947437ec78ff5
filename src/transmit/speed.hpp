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

}  // namespace didada
