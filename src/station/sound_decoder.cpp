/*
 * Feeds a LookbackDecoder from a DecodeFeed in stream time. Pump queues new edges, works out how
 * far the stream is settled, and hands over envelope points, spectrum marks and edges up to that
 * time; Finish hands over the rest without waiting. The decoder's hints go out before the edges
 * and its unit range comes back to the feed afterwards.
 */
#include "station/sound_decoder.hpp"

#include <algorithm>
#include <limits>

namespace didada {
namespace {

constexpr double kNsPerSecond = 1e9;

}  // namespace

SoundDecoder::SoundDecoder(DecodeFeed& feed, const LookbackOptions& options, LanguageMode mode)
    : feed_(feed), text_(mode, false), decoder_(text_, options) {
  feed_.WantEnvelope(options.soft);
}

SoundDecoder::~SoundDecoder() { feed_.WantEnvelope(false); }

// Sends the points up to `through` in batches whose times rise: 1.0, 1.1, 1.05 go as {1.0, 1.1}
// and then {1.05}. A later point stays in the feed.
void SoundDecoder::TakeEnvelope(double through) {
  envelope_.clear();
  while (const std::optional<EnvelopePoint> point = feed_.PeekEnvelope()) {
    if (point->seconds > through) break;
    // The detector found the pitch anew and filtered the last moments again: those points
    // replace what came before from their time on, so what came before goes first.
    if (!envelope_.empty() && point->seconds <= envelope_.back().seconds) {
      decoder_.OnEnvelope(envelope_);
      envelope_.clear();
    }
    envelope_.push_back(*point);
    feed_.PopEnvelope();
  }
  decoder_.OnEnvelope(envelope_);
}

bool SoundDecoder::Pump(std::int64_t nowNs) {
  feed_.DrainEdges([this](FedEdge&& edge) { waiting_.push_back(edge); });
  const std::int64_t startNs = feed_.StartNs();
  // The edges drained above stay in waiting_ until a start time is known to place them.
  if (startNs == DecodeFeed::kUnknown) return false;
  const double rate = feed_.SampleRate();
  const auto seconds = [startNs](std::int64_t ns) { return static_cast<double>(ns - startNs) / kNsPerSecond; };
  const double settled = static_cast<double>(feed_.SettledSample()) / rate;
  // With the clock 5.00 s past the start and samples settled to 4.90 s, this is min(4.94, 4.90) =
  // 4.90.
  const double until = std::min(seconds(nowNs - kLagNs), settled);
  const std::string before = LineText();
  decoder_.SetUnitHint(feed_.UnitSeconds());
  // The spectra and the edges in the order of their times, each once it is due.
  const auto takeShown = [&](double through) {
    while (const std::optional<std::int64_t> shown = feed_.PeekShown()) {
      const double at = static_cast<double>(*shown) / rate;
      if (at > through) return;
      decoder_.SignalShownAt(at);
      feed_.PopShown();
    }
  };
  // The envelope before the edges it covers.
  TakeEnvelope(until);
  while (!waiting_.empty() && seconds(waiting_.front().timeNs) <= until) {
    const double at = seconds(waiting_.front().timeNs);
    takeShown(at);
    // The decoder's time must not run backwards: an edge stamped earlier is given at the time
    // already reached.
    lastSeconds_ = std::max(lastSeconds_, at);
    decoder_.OnEdge(lastSeconds_, waiting_.front().keyDown);
    waiting_.pop_front();
  }
  takeShown(until);
  if (until > lastSeconds_) {
    lastSeconds_ = until;
    decoder_.Advance(until);
  }
  const auto [least, most] = decoder_.DetectorUnitRange();
  feed_.SetUnitRange(least, most);
  return LineText() != before;
}

void SoundDecoder::Finish() {
  feed_.DrainEdges([this](FedEdge&& edge) { waiting_.push_back(edge); });
  const std::int64_t startNs = feed_.StartNs();
  TakeEnvelope(std::numeric_limits<double>::infinity());
  // Without a start time the queued edges have no place in the stream and are dropped.
  if (startNs != DecodeFeed::kUnknown) {
    for (const FedEdge& edge : waiting_) {
      lastSeconds_ = std::max(lastSeconds_, static_cast<double>(edge.timeNs - startNs) / kNsPerSecond);
      decoder_.OnEdge(lastSeconds_, edge.keyDown);
    }
  }
  waiting_.clear();
  decoder_.Finish(lastSeconds_);
}

std::string SoundDecoder::LineText() const {
  std::string line = text_.Current();
  std::string pending = decoder_.Pending();
  if (pending.empty()) return line;
  std::replace(pending.begin(), pending.end(), ' ', '_');
  // The text "AB" with "# $" pending reads "AB__#_$".
  line.append(line.empty() ? "_" : "__");
  line.append(pending);
  return line;
}

}  // namespace didada
