#pragma once

#include "audio/tone_detector.hpp"
#include "audio/wav_reader.hpp"
#include "decode/lookback_decoder.hpp"

namespace didada {

struct RecordingDecodeOptions {
  ToneDetectorOptions detector;
  LookbackOptions lookback;
  // The squelch: the power at the pitch over the band's median a stretch of code must show
  // (ToneDetectorOptions::shownRatio); 10 = 10 dB.
  double squelchRatio = 10;
};

// Decodes a whole recording as fast as the machine allows: the tone detector's edges go
// straight to a LookbackDecoder on the recording's own time, which reports to `sink`.
void DecodeRecording(WavReader& reader, DecodeSink& sink, const RecordingDecodeOptions& options);

}  // namespace didada
