/*
 * Converts between words per minute and speed control positions, all through TxSpeedFor; stepping
 * goes to WPM, adds the steps, and searches back.
 */
#include "transmit/wpm.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "transmit/speed.hpp"

namespace didada {
namespace {

constexpr int kFirstIndex = 1;
constexpr int kLastIndex = 128;
constexpr double kCharactersPerWord = 50.0 / 12.0;

}  // namespace

int SpeedIndexForWpm(int wpm) {
  const double target = wpm * 50.0 / 12.0;  // exact for whole WPM, so a tie stays a tie
  int best = kFirstIndex;
  for (int index = kFirstIndex; index <= kLastIndex; ++index) {
    // A tie keeps the lower index: at 12 WPM the target is 50, equally far from 49 and 51.
    if (std::abs(static_cast<double>(TxSpeedFor(index)) - target) <
        std::abs(static_cast<double>(TxSpeedFor(best)) - target))
      best = index;
  }
  return best;
}

int WpmForSpeedIndex(int speedIndex) {
  return static_cast<int>(std::lround(static_cast<double>(TxSpeedFor(speedIndex)) / kCharactersPerWord));
}

int SpeedIndexSteppedByWpm(int speedIndex, int steps) {
  const int from = std::clamp(speedIndex, kFirstIndex, kLastIndex);
  if (steps == 0) return from;
  const int nearest = SpeedIndexForWpm(WpmForSpeedIndex(from) + steps);
  // The search can land on `from` itself where positions lie more than a WPM apart; from + 1
  // forces a move, and min turns 129 into 128.
  if (steps > 0) return std::min(kLastIndex, std::max(nearest, from + 1));
  return std::max(kFirstIndex, std::min(nearest, from - 1));
}

long UnitsInSeconds(int speedIndex, int seconds) {
  // One unit lasts 5 / TxSpeed seconds.
  return std::lround(static_cast<double>(seconds) * static_cast<double>(TxSpeedFor(speedIndex)) / 5.0);
}

}  // namespace didada
