/*
 * Makes the tone sample by sample, with an edge position that steps towards the key's state and
 * sets the gain.
 */
#include "audio/sidetone_shaper.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace didada {

SidetoneShaper::SidetoneShaper(int sampleRate, double edgeSeconds)
    : rate_(sampleRate), edgeSamples_(std::max(1, static_cast<int>(std::lround(edgeSeconds * sampleRate)))) {}

void SidetoneShaper::SetTone(double pitchHz, double level) {
  step_ = pitchHz / rate_;
  level_ = std::clamp(level, 0.0, 1.0);
}

float SidetoneShaper::Next() {
  // At 48000 Hz a 5 ms edge has 240 steps; a key released at step 100 is silent 100 samples later.
  if (down_ && position_ < edgeSamples_) ++position_;
  if (!down_ && position_ > 0) --position_;
  if (position_ == 0) {
    phase_ = 0;  // each element starts at a zero crossing
    return 0.0f;
  }
  const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * position_ / edgeSamples_);
  const double sample = level_ * gain * std::sin(2 * std::numbers::pi * phase_);
  phase_ += step_;
  // Keeps just the fraction of a turn, so precision does not fade during long tones.
  phase_ -= std::floor(phase_);
  return static_cast<float>(sample);
}

}  // namespace didada
