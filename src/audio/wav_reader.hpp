#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace didada {

// Why a recording cannot be used, in the station's words (Windows-1251), with the library's
// own text as the detail when it gave one.
// Why a recording cannot be read; both texts Windows-1251.
struct AudioFileError {
  std::string reason;
  std::string detail;
};

// A WAV recording read in pieces through libsndfile: mono or stereo (the channels averaged),
// 8–48 kHz, 16-bit PCM or 32-bit float; samples as floats in −1..1.
class WavReader {
 public:
  static constexpr int kLowestRate = 8000;
  static constexpr int kHighestRate = 48000;

  static Result<std::unique_ptr<WavReader>, AudioFileError> Open(const std::filesystem::path& file);
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  int SampleRate() const { return rate_; }
  std::int64_t Frames() const { return frames_; }

  // Fills `out` from the current position; the number of samples read, 0 at the end. A read
  // error ends the recording there.
  std::size_t Read(std::span<float> out);

 private:
  WavReader(void* file, int rate, int channels, std::int64_t frames);

  void* file_;  // SNDFILE*
  int rate_;
  int channels_;
  std::int64_t frames_;
  std::vector<float> interleaved_;
};

}  // namespace didada
