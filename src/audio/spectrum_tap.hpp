#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/tone_detector.hpp"

namespace didada {

// One picture of the input for a tuning display: the magnitude spectrum of about 60 ms of
// audio, from 0 Hz up to at least kTopHz, with what the detector sees at that moment.
struct SpectrumFrame {
  static constexpr std::size_t kMaxBins = 256;
  static constexpr double kTopHz = 1500;

  std::array<float, kMaxBins> db{};  // bin i at i × binHz; dB of full-scale sine amplitude
  std::size_t bins = 0;
  double binHz = 0;
  ToneDetectorState detector;
  std::uint64_t number = 0;  // 1 for the first frame, counting up
};

// Turns a stream of audio samples into spectrum frames at about 15 a second (Hann window,
// FFTW3) and publishes the newest whole frame through a triple buffer: the producer never
// waits and never allocates after construction, the reader always gets one whole frame.
// One producer thread (Push) and one reader thread (Take); construction and destruction on
// neither while the other runs.
class SpectrumTap {
 public:
  static constexpr double kFramesPerSecond = 15;

  explicit SpectrumTap(int sampleRate);
  ~SpectrumTap();
  SpectrumTap(const SpectrumTap&) = delete;
  SpectrumTap& operator=(const SpectrumTap&) = delete;

  // Producer: takes samples and the detector's state after them; publishes a frame each time
  // a hop of samples has come.
  void Push(std::span<const float> samples, const ToneDetectorState& detector);

  // Reader: copies the newest frame into `frame`; false (and `frame` untouched) when no frame
  // has been published since the last call.
  bool Take(SpectrumFrame& frame);

  std::size_t FftSize() const { return size_; }

 private:
  void Publish(const ToneDetectorState& detector);

  std::size_t size_;
  std::size_t hop_;
  double binHz_;
  std::size_t bins_;
  double windowGain_ = 0;  // sum of the window: a full-scale sine peaks at windowGain_ / 2
  std::vector<float> window_;
  std::vector<float> history_;  // the last size_ samples, a ring
  std::size_t written_ = 0;
  std::size_t sinceFrame_ = 0;
  float* input_;  // fftwf_malloc'ed
  void* output_;
  void* plan_;
  std::uint64_t published_ = 0;

  // The triple buffer: the producer owns slots_[write_], the reader slots_[read_], and the
  // third is in middle_ with kFresh set when the producer put it there after the reader's
  // last exchange.
  static constexpr unsigned kFresh = 4;
  std::array<SpectrumFrame, 3> slots_{};
  unsigned write_ = 0;
  unsigned read_ = 1;
  std::atomic<unsigned> middle_{2};
};

}  // namespace didada
