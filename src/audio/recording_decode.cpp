/*
 * Pumps a recording block by block through a tone detector and passes its edges, envelope and unit
 * estimate to a look-back decoder, with every time given in seconds from the recording's start.
 * Information also flows back: after each block the decoder's range of unit lengths goes to the
 * detector and applies from the next block on. The squelch text an operator writes is parsed here
 * too, and the detector options that suit the look-back decoder are set in one place.
 */
#include "audio/recording_decode.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace didada {
namespace {

// About a spectrum's hop at 8 kHz, so the decoder hears of every spectrum that shows the tone.
constexpr std::size_t kChunkFrames = 512;
// The decoder's squelch drops what the lock hears in the pauses, so it is kept over them.
constexpr double kLockOverPausesSeconds = 30;

}  // namespace

std::optional<SoundDecode> ParseSquelch(std::string_view text) {
  SoundDecode decode;
  // The defaults stand: squelch on at kAutoSquelchRatio.
  if (text == "auto") return decode;
  if (text == "off") {
    decode.squelch = false;
    decode.squelchRatio = 0;
    return decode;
  }
  double db = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), db);
  // The number must use up the whole text, so "12dB" is refused. The range test is negated as a
  // whole because from_chars also accepts "nan", which fails every comparison.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(db >= 0 && db <= 40)) {
    return std::nullopt;
  }
  // Decibels of power become a ratio: 10 gives 10, 20 gives 100, and 0 gives 1.
  decode.squelchRatio = std::pow(10.0, db / 10);
  return decode;
}

ToneDetectorOptions LookbackDetectorOptions(ToneDetectorOptions base, double squelchRatio, bool soft) {
  base.hangoverSeconds = kLockOverPausesSeconds;
  base.fastAttack = true;
  base.holdAcrossPauses = true;
  base.lockOnAcquired = true;
  base.quickSpeed = true;
  base.levelsInDb = soft;
  base.shownRatio = squelchRatio;
  return base;
}

void DecodeRecording(WavReader& reader, DecodeSink& sink, const RecordingDecodeOptions& options) {
  const int rate = reader.SampleRate();
  const auto seconds = [rate](std::int64_t sample) { return static_cast<double>(sample) / rate; };
  ToneDetector detector(rate, LookbackDetectorOptions(options.detector, options.squelchRatio, options.lookback.soft));
  LookbackDecoder decoder(sink, options.lookback);
  if (options.lookback.soft) detector.KeepEnvelope();
  std::vector<float> samples(kChunkFrames);
  std::vector<ToneEdge> edges;
  std::vector<EnvelopePoint> envelope;
  // A read of zero samples ends the loop; the last block may be short, so just `got` samples are
  // passed on.
  while (const std::size_t got = reader.Read(samples)) {
    edges.clear();
    detector.Process(std::span<const float>(samples.data(), got), edges);
    envelope.clear();
    detector.TakeEnvelope(envelope);
    decoder.OnEnvelope(envelope);
    const ToneDetectorState state = detector.State();
    decoder.SetUnitHint(state.unitSeconds);
    if (state.lastShownSample >= 0) decoder.SignalShownAt(seconds(state.lastShownSample));
    for (const ToneEdge& edge : edges) decoder.OnEdge(seconds(edge.sample), edge.keyDown);
    const auto [least, most] = decoder.DetectorUnitRange();
    detector.SetUnitRange(least, most);
    // No edge can come before the settled sample any more.
    decoder.Advance(seconds(detector.SettledSample()));
  }
  // The detector may still hold edges back at the end of the sound; they must reach the decoder
  // before its own Finish.
  edges.clear();
  detector.Finish(edges);
  for (const ToneEdge& edge : edges) decoder.OnEdge(seconds(edge.sample), edge.keyDown);
  decoder.Finish(seconds(detector.SamplesTaken()));
}

}  // namespace didada
