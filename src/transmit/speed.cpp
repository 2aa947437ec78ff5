#include "transmit/speed.hpp"

#include <cmath>

#include "text/number.hpp"

namespace didada {

std::int64_t TxSpeedFor(int speedIndex) { return RoundHalfEven(20.0 * std::pow(1.0455, speedIndex)); }

std::int64_t UnitLoopsFor(std::int64_t loopRate, std::int64_t txSpeed) {
  if (txSpeed <= 0) return 0;
  return RoundHalfEven(5.0 * static_cast<double>(loopRate) / static_cast<double>(txSpeed));
}

}  // namespace didada
