#include "audio/pitch_search.hpp"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <mutex>
#include <numbers>

#include "audio/fftw_planner.hpp"

namespace didada {
namespace {

// About 8 Hz bins: narrow enough to separate two signals, short enough (≈ 130 ms) to follow
// a drifting tone. Spectra every half window, averaged with this weight for the newest.
constexpr double kWindowSeconds = 0.125;
constexpr float kAverageWeight = 0.25f;
constexpr double kNoiseLowHz = 200;
constexpr double kNoiseHighHz = 2500;
// The noise is measured only where the receiver passes it: in the bins within this much
// (-10 dB) of the band's tenth strongest share. A CW filter of 500 Hz leaves most of the band
// silent, and the median of all of it (or of its skirts, at -20 dB) would let the noise of its
// passband stand out like tones; over white noise or an SSB filter every bin counts, as before.
constexpr float kPassbandShare = 0.1f;
constexpr double kPassbandQuantile = 0.9;
constexpr double kNoiselessRatio = 1e9;

std::size_t WindowSize(int sampleRate) {
  // At 8000 Hz, 0.125 s is 1000 samples, so doubling from 256 stops at 1024: bins of 7.8125 Hz and
  // a hop of 512 samples, 64 ms.
  std::size_t size = 256;
  while (static_cast<double>(size) < kWindowSeconds * sampleRate) size *= 2;
  return size;
}

}  // namespace

PitchSearch::PitchSearch(int sampleRate)
    : size_(WindowSize(sampleRate)),
      hop_(size_ / 2),
      binHz_(static_cast<double>(sampleRate) / static_cast<double>(size_)),
      window_(size_),
      history_(size_, 0.0f),
      average_(size_ / 2 + 1, 0.0f) {
  for (std::size_t i = 0; i < size_; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size_)));
  }
  // Needed for the plan call below. The plan keeps the addresses of both buffers, so they must
  // stay allocated as long as it is executed.
  std::lock_guard lock(FftwPlannerMutex());
  input_ = fftwf_alloc_real(size_);
  fftwf_complex* output = fftwf_alloc_complex(size_ / 2 + 1);
  output_ = output;
  plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(size_), input_, output, FFTW_ESTIMATE);
}

PitchSearch::~PitchSearch() {
  std::lock_guard lock(FftwPlannerMutex());
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(output_);
  fftwf_free(input_);
}

bool PitchSearch::Push(float sample) {
  history_[written_ % size_] = sample;
  ++written_;
  // The first spectrum waits for a full ring; with a size of 1024 they come at 1024, 1536, 2048
  // samples and so on.
  if (written_ < size_ || written_ % hop_ != 0) return false;
  Compute();
  return true;
}

void PitchSearch::Compute() {
  const std::size_t oldest = written_ % size_;
  for (std::size_t i = 0; i < size_; ++i) input_[i] = history_[(oldest + i) % size_] * window_[i];
  fftwf_execute(static_cast<fftwf_plan>(plan_));
  const auto* bins = static_cast<const fftwf_complex*>(output_);
  for (std::size_t i = 0; i < average_.size(); ++i) {
    const float power = bins[i][0] * bins[i][0] + bins[i][1] * bins[i][1];
    average_[i] = anySpectrum_ ? average_[i] + kAverageWeight * (power - average_[i]) : power;
  }
  anySpectrum_ = true;

  const auto binOf = [&](double hz) {
    return std::min(average_.size() - 1, static_cast<std::size_t>(std::lround(hz / binHz_)));
  };
  const std::size_t noiseLow = binOf(kNoiseLowHz);
  const std::size_t noiseHigh = binOf(kNoiseHighHz);
  scratch_.assign(average_.begin() + static_cast<std::ptrdiff_t>(noiseLow),
                  average_.begin() + static_cast<std::ptrdiff_t>(noiseHigh) + 1);
  const auto strong =
      scratch_.begin() + static_cast<std::ptrdiff_t>(kPassbandQuantile * static_cast<double>(scratch_.size() - 1));
  std::nth_element(scratch_.begin(), strong, scratch_.end());
  const float least = kPassbandShare * *strong;
  std::erase_if(scratch_, [least](float power) { return power < least; });
  auto middle = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
  std::nth_element(scratch_.begin(), middle, scratch_.end());
  median_ = *middle;

  peakHz_ = PeakBetween(binOf(kLowestPitchHz), binOf(kHighestPitchHz));
}

double PitchSearch::PeakBetween(std::size_t low, std::size_t high) const {
  high = std::min(high, average_.size() - 1);
  std::size_t best = low;
  for (std::size_t i = low; i <= high; ++i) {
    if (average_[i] > average_[best]) best = i;
  }
  // Parabolic interpolation on the log power of the peak and its neighbours.
  double offset = 0;
  if (best > 0 && best + 1 < average_.size() && average_[best] > 0) {
    const double left = std::log(std::max(average_[best - 1], 1e-30f));
    const double centre = std::log(average_[best]);
    const double right = std::log(std::max(average_[best + 1], 1e-30f));
    const double curvature = left - 2 * centre + right;
    // With logs 1, 2 and 1.5 the curvature is -1.5 and the offset 0.5 * -0.5 / -1.5, about 0.17 of
    // a bin towards the stronger neighbour.
    if (curvature < 0) offset = std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
  }
  return (static_cast<double>(best) + offset) * binHz_;
}

double PitchSearch::PeakNear(double hz, double rangeHz) const {
  if (!anySpectrum_) return hz;
  // The lower bound of 1 keeps the search off the DC bin and stops a negative value from reaching
  // the unsigned conversion.
  const auto low = static_cast<std::size_t>(std::max(1.0, std::floor((hz - rangeHz) / binHz_)));
  const auto high = static_cast<std::size_t>(std::max(1.0, std::ceil((hz + rangeHz) / binHz_)));
  return PeakBetween(low, high);
}

bool PitchSearch::IsPeak(double hz) const {
  if (!anySpectrum_) return false;
  const auto bin = static_cast<std::size_t>(std::lround(hz / binHz_));
  if (bin == 0 || bin + 1 >= average_.size()) return false;
  return average_[bin] >= average_[bin - 1] && average_[bin] >= average_[bin + 1];
}

double PitchSearch::NoiseDensity() const {
  // White noise of power P (spread over half the sample rate) puts P · 3 size / 8 into each
  // Hann-windowed bin on average (the window's Σw²); its density is P / (rate / 2).
  return median_ * 16 / (3 * static_cast<double>(size_) * binHz_ * static_cast<double>(size_));
}

double PitchSearch::RatioAt(double hz) const {
  if (!anySpectrum_) return 0;
  const auto centre = static_cast<std::ptrdiff_t>(std::lround(hz / binHz_));
  float power = 0;
  // A tone lying between bins splits its power, so the strongest of three adjacent bins counts.
  for (std::ptrdiff_t i = centre - 1; i <= centre + 1; ++i) {
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(average_.size())) {
      power = std::max(power, average_[static_cast<std::size_t>(i)]);
    }
  }
  // Digital silence around a clean tone: any power at all stands out.
  if (median_ <= 0) return power > 0 ? kNoiselessRatio : 0;
  return power / median_;
}

}  // namespace didada
