#pragma once

#include <optional>
#include <string_view>

#include "audio/tone_detector.hpp"
#include "audio/wav_reader.hpp"
#include "decode/lookback_decoder.hpp"

namespace didada {

// The squelch that decoded the field corpus best: 12 dB over the band's median.
inline constexpr double kAutoSquelchRatio = 16;

struct RecordingDecodeOptions {
  ToneDetectorOptions detector;
  LookbackOptions lookback;
  // The squelch: the power at the pitch over the band's median a stretch of code must show
  // (ToneDetectorOptions::shownRatio); 10 = 10 dB.
  double squelchRatio = 10;
};

// `base` (the pitch) with the detector's settings for the look-back decoder: the lock and the
// signal's level kept over the pauses between overs, a fast attack, a quick speed, and
// `squelchRatio` as what shows the tone; the levels in dB for a decoder that weighs the
// envelope (`soft`), in amplitude for one that reads the edges alone (they read the amplitude
// levels' edges better at −3 and −6 dB).
ToneDetectorOptions LookbackDetectorOptions(ToneDetectorOptions base, double squelchRatio, bool soft = true);

// How a sound port is decoded in the station.
struct SoundDecode {
  // The look-back decoder beside the loop's receiver (which then only times the loop); false:
  // the keyed-line receiver decodes the tone's edges.
  bool lookback = true;
  // The squelch: off, or the ratio (see RecordingDecodeOptions::squelchRatio).
  bool squelch = true;
  double squelchRatio = kAutoSquelchRatio;
  // Each word weighed from the detector's envelope (LookbackOptions::soft); false: from its
  // edges alone.
  bool soft = true;
};

// A squelch as the operator writes it: "auto", "off" or a level from 0 to 40 dB; nullopt for
// anything else. The result's `lookback` is the default's.
std::optional<SoundDecode> ParseSquelch(std::string_view text);

// Decodes a whole recording as fast as the machine allows: the tone detector's edges go
// straight to a LookbackDecoder on the recording's own time, which reports to `sink`.
void DecodeRecording(WavReader& reader, DecodeSink& sink, const RecordingDecodeOptions& options);

}  // namespace didada
