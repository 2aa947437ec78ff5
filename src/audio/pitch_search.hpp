#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace didada {

// The audio spectrum, averaged over a few hundred milliseconds, and the strongest tone in the
// CW pitch range in it. Not thread-safe; one instance per stream.
class PitchSearch {
 public:
  static constexpr double kLowestPitchHz = 300;
  static constexpr double kHighestPitchHz = 1200;

  explicit PitchSearch(int sampleRate);
  ~PitchSearch();
  PitchSearch(const PitchSearch&) = delete;
  PitchSearch& operator=(const PitchSearch&) = delete;

  // Takes one sample; true when a new averaged spectrum has just been computed.
  bool Push(float sample);

  // Of the latest averaged spectrum: the strongest pitch in 300–1200 Hz (interpolated
  // between bins), and the power around a frequency over the median power of the band
  // 200–2500 Hz where the receiver passes noise, so a ratio far above 1 means a tone stands out
  // of the noise there.
  double PeakHz() const { return peakHz_; }
  double RatioAt(double hz) const;
  // The noise's power per Hz where the receiver passes it (the median bin of the band, in the
  // input's units squared); 0 before the first spectrum or over digital silence.
  double NoiseDensity() const;
  // Seconds from one spectrum to the next.
  double HopSeconds() const { return static_cast<double>(hop_) / (binHz_ * static_cast<double>(size_)); }
  // The strongest pitch within `rangeHz` of `hz` in the latest averaged spectrum.
  double PeakNear(double hz, double rangeHz) const;
  // Whether the bin of `hz` holds more power than the bins beside it: a tone of its own there,
  // not the skirt of a stronger one further off.
  bool IsPeak(double hz) const;

 private:
  void Compute();
  double PeakBetween(std::size_t lowBin, std::size_t highBin) const;

  std::size_t size_;
  std::size_t hop_;
  double binHz_;
  std::vector<float> window_;
  std::vector<float> history_;  // the last size_ samples, a ring
  std::size_t written_ = 0;     // samples pushed, for the ring position and the hop
  float* input_;                // fftwf_malloc'ed buffers
  void* output_;
  void* plan_;
  std::vector<float> average_;
  std::vector<float> scratch_;
  bool anySpectrum_ = false;
  double median_ = 0;
  double peakHz_ = 0;
};

}  // namespace didada
