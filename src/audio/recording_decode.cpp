#include "audio/recording_decode.hpp"

#include <vector>

namespace didada {
namespace {

// About a spectrum's hop at 8 kHz, so the decoder hears of every spectrum that shows the tone.
constexpr std::size_t kChunkFrames = 512;
// The decoder's squelch drops what the lock hears in the pauses, so it is kept over them.
constexpr double kLockOverPausesSeconds = 30;
constexpr double kLeastUnitShare = 0.55;
constexpr double kMostUnitShare = 1.8;

}  // namespace

void DecodeRecording(WavReader& reader, DecodeSink& sink, const RecordingDecodeOptions& options) {
  const int rate = reader.SampleRate();
  const auto seconds = [rate](std::int64_t sample) { return static_cast<double>(sample) / rate; };
  ToneDetectorOptions detectorOptions = options.detector;
  detectorOptions.hangoverSeconds = kLockOverPausesSeconds;
  detectorOptions.fastAttack = true;
  detectorOptions.holdAcrossPauses = true;
  detectorOptions.lockOnAcquired = true;
  detectorOptions.quickSpeed = true;
  detectorOptions.shownRatio = options.squelchRatio;
  ToneDetector detector(rate, detectorOptions);
  LookbackDecoder decoder(sink, options.lookback);
  std::vector<float> samples(kChunkFrames);
  std::vector<ToneEdge> edges;
  while (const std::size_t got = reader.Read(samples)) {
    edges.clear();
    detector.Process(std::span<const float>(samples.data(), got), edges);
    const ToneDetectorState state = detector.State();
    decoder.SetUnitHint(state.unitSeconds);
    if (state.lastShownSample >= 0) decoder.SignalShownAt(seconds(state.lastShownSample));
    for (const ToneEdge& edge : edges) decoder.OnEdge(seconds(edge.sample), edge.keyDown);
    // A sender changes speed by at most about 1.7 times at once.
    const double unit = decoder.Timing().Unit();
    detector.SetUnitRange(kLeastUnitShare * unit, decoder.Timing().Known() ? kMostUnitShare * unit : 0);
    // No edge can come before the settled sample any more.
    decoder.Advance(seconds(detector.SettledSample()));
  }
  edges.clear();
  detector.Finish(edges);
  for (const ToneEdge& edge : edges) decoder.OnEdge(seconds(edge.sample), edge.keyDown);
  decoder.Finish(seconds(detector.SamplesTaken()));
}

}  // namespace didada
