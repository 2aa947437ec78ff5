#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <sndfile.h>
#include <string>
#include <string_view>
#include <vector>

#include "transmit/transmit_code_table.hpp"

namespace didada::testing {

// A keyed CW tone made in the test: the station's own key pattern of `text` (one character per
// unit, "1" key down), a sine with 5 ms raised-cosine edges, and white noise if asked for.
struct CwSignal {
  int rate = 8000;
  double unitSeconds = 0.06;  // 20 WPM
  double pitchHz = 650;
  double driftHz = 0;  // the pitch moves this far, linearly, over the signal
  double amplitude = 0.5;
  double snrDb = 100;  // key-down tone power over noise power in 2500 Hz
  double leadSeconds = 0.5;
  double dcOffset = 0;
  double clipAt = 0;  // > 0: the sum is cut off at ±clipAt
  // The receiver's CW filter over the signal and the noise: 400-900 Hz, a 4th-order Butterworth
  // high-pass and low-pass (bilinear transform).
  bool cwFilter = false;

  std::vector<float> Render(std::string_view text) const {
    const std::string pattern = MakeKeyPattern(text);
    const auto unit = static_cast<std::size_t>(std::lround(unitSeconds * rate));
    const auto lead = static_cast<std::size_t>(std::lround(leadSeconds * rate));
    std::vector<float> keying(lead, 0.0f);
    const auto edge = static_cast<std::size_t>(0.005 * rate);
    for (std::size_t i = 0; i < pattern.size();) {
      std::size_t j = i;
      while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
      const std::size_t length = (j - i) * unit;
      for (std::size_t k = 0; k < length; ++k) {
        float gain = 0;
        if (pattern[i] == '1') {
          const std::size_t ramp = std::min(k, length - 1 - k);
          gain = ramp >= edge ? 1.0f : static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * ramp / edge));
        }
        keying.push_back(gain);
      }
      i = j;
    }
    keying.resize(keying.size() + lead, 0.0f);

    const double noisePower = amplitude * amplitude / 2 / std::pow(10.0, snrDb / 10) * (rate / 2.0) / 2500.0;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, std::sqrt(noisePower));
    std::vector<float> samples(keying.size());
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double hz = pitchHz + driftHz * static_cast<double>(i) / static_cast<double>(samples.size());
      phase += 2 * std::numbers::pi * hz / rate;
      double x = amplitude * keying[i] * std::sin(phase) + dcOffset;
      if (snrDb < 100) x += noise(random);
      if (clipAt > 0) x = std::clamp(x, -clipAt, clipAt);
      samples[i] = static_cast<float>(x);
    }
    if (cwFilter) CwFilter(samples);
    // Strong noise would clip in a 16-bit file: scale the sum to 0.9 of full scale, as a
    // receiver's AGC and the sound card's level control would.
    float peak = 0;
    for (const float x : samples) peak = std::max(peak, std::abs(x));
    if (snrDb < 100 && peak > 0.9f) {
      for (float& x : samples) x *= 0.9f / peak;
    }
    return samples;
  }

  void CwFilter(std::vector<float>& samples) const {
    const double q[] = {0.54119610, 1.30656296};
    for (const double hz : {400.0, 900.0}) {
      const bool high = hz < 650;
      const double w0 = 2 * std::numbers::pi * hz / rate;
      for (const double qk : q) {
        const double alpha = std::sin(w0) / (2 * qk);
        const double c = std::cos(w0);
        const double b0 = (high ? (1 + c) / 2 : (1 - c) / 2) / (1 + alpha);
        const double b1 = (high ? -(1 + c) : 1 - c) / (1 + alpha);
        const double a1 = -2 * c / (1 + alpha);
        const double a2 = (1 - alpha) / (1 + alpha);
        double z1 = 0;
        double z2 = 0;
        for (float& x : samples) {
          const double y = b0 * x + z1;
          z1 = b1 * x - a1 * y + z2;
          z2 = b0 * x - a2 * y;
          x = static_cast<float>(y);
        }
      }
    }
  }
};

// Writes samples (interleaved when channels is 2) as a WAV file of the given sample format.
inline void WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, int rate, int channels = 1,
                     int subtype = SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  if (sound == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(sound);
}

}  // namespace didada::testing
