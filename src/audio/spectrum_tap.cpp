#include "audio/spectrum_tap.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <mutex>
#include <numbers>

#include "audio/fftw_planner.hpp"

namespace didada {
namespace {

// Below this a bin shows as silence; keeps log10 finite.
constexpr float kFloorDb = -140;

// The smallest power of two holding about 1/16 s of audio: ≈ 16 Hz bins at 8 kHz, fine enough
// to tell two stations 50 Hz apart, short enough to follow keying at 15 frames a second.
std::size_t FftSizeFor(int sampleRate) {
  std::size_t size = 256;
  while (size < static_cast<std::size_t>(sampleRate) / 16) size *= 2;
  return size;
}

}  // namespace

SpectrumTap::SpectrumTap(int sampleRate)
    : size_(FftSizeFor(sampleRate)),
      hop_(static_cast<std::size_t>(std::max(1.0, sampleRate / kFramesPerSecond))),
      binHz_(static_cast<double>(sampleRate) / static_cast<double>(size_)),
      bins_(std::min(SpectrumFrame::kMaxBins,
                     std::min(size_ / 2 + 1, static_cast<std::size_t>(std::ceil(SpectrumFrame::kTopHz / binHz_)) + 1))),
      window_(size_),
      history_(size_, 0.0f),
      input_(nullptr),
      output_(nullptr) {
  for (std::size_t i = 0; i < size_; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size_)));
    windowGain_ += window_[i];
  }
  std::lock_guard lock(FftwPlannerMutex());
  input_ = fftwf_alloc_real(size_);
  output_ = fftwf_alloc_complex(size_ / 2 + 1);
  plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(size_), input_, static_cast<fftwf_complex*>(output_), FFTW_ESTIMATE);
}

SpectrumTap::~SpectrumTap() {
  std::lock_guard lock(FftwPlannerMutex());
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(output_);
  fftwf_free(input_);
}

void SpectrumTap::Push(std::span<const float> samples, const ToneDetectorState& detector) {
  for (const float sample : samples) {
    history_[written_ % size_] = sample;
    ++written_;
    if (++sinceFrame_ >= hop_ && written_ >= size_) {
      sinceFrame_ = 0;
      Publish(detector);
    }
  }
}

void SpectrumTap::Publish(const ToneDetectorState& detector) {
  const std::size_t oldest = written_ % size_;
  for (std::size_t i = 0; i < size_; ++i) input_[i] = history_[(oldest + i) % size_] * window_[i];
  fftwf_execute(static_cast<fftwf_plan>(plan_));

  SpectrumFrame& frame = slots_[write_];
  const auto* spectrum = static_cast<const fftwf_complex*>(output_);
  const double scale = 2.0 / windowGain_;
  for (std::size_t i = 0; i < bins_; ++i) {
    const double magnitude = std::hypot(spectrum[i][0], spectrum[i][1]) * scale;
    frame.db[i] = magnitude > 0 ? std::max(kFloorDb, static_cast<float>(20 * std::log10(magnitude))) : kFloorDb;
  }
  frame.bins = bins_;
  frame.binHz = binHz_;
  frame.detector = detector;
  frame.number = ++published_;
  // Release: the frame's contents before the slot index; acquire: the slot handed back is
  // one the reader has finished with.
  write_ = middle_.exchange(write_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

bool SpectrumTap::Take(SpectrumFrame& frame) {
  if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0) return false;
  read_ = middle_.exchange(read_, std::memory_order_acq_rel) & ~kFresh;
  frame = slots_[read_];
  return true;
}

}  // namespace didada
