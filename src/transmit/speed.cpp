#include "transmit/speed.hpp"

#include <cmath>

#include "text/number.hpp"

namespace didada {

std::int64_t TxSpeedFor(int speedIndex) { return RoundHalfEven(20.0 * std::pow(1.0455, speedIndex)); }

std::int64_t UnitLoopsFor(std::int64_t loopRate, std::int64_t txSpeed) {
  if (txSpeed <= 0) return 0;
  return RoundHalfEven(5.0 * static_cast<double>(loopRate) / static_cast<double>(txSpeed));
}

double WordsPerMinute(std::int64_t txSpeed) { return 0.24 * static_cast<double>(txSpeed); }

std::int64_t FarnsworthGapPermille(std::int64_t txSpeed, double overallWpm) {
  const double characterWpm = WordsPerMinute(txSpeed);
  if (overallWpm <= 0 || overallWpm >= characterWpm) return 1000;
  // A word of 31 sign units at the character speed and 19 gap units of t each:
  // 31 × 1.2 / c + 19 t = 60 / s, and t over the unit 1.2 / c is the stretch.
  const double gapUnitSeconds = (60.0 / overallWpm - 31.0 * 1.2 / characterWpm) / 19.0;
  return std::llround(1000.0 * gapUnitSeconds / (1.2 / characterWpm));
}

}  // namespace didada
