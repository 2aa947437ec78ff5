/*
 * Replays a recording through the station's loop without waiting for real time. The detector's
 * edges are queued in a port that releases them by time stamp, and a pass counter multiplied by
 * the pass length serves as the clock. After each block the clock advances just short of the
 * detector's settled sample, so a pass never runs before the edges it should see are queued.
 */
#include "audio/recording_receive.hpp"

#include <deque>
#include <optional>
#include <vector>

#include "audio/timed_edge.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"

namespace didada {
namespace {

constexpr std::size_t kChunkFrames = 4096;
constexpr std::int64_t kLongestTailNs = 60'000'000'000;

// Hands the detector's edges to the loop by their time; the line is idle from time 0, as a
// port's input reads before any signal.
class EdgeFeedPort final : public Port {
 public:
  explicit EdgeFeedPort(int sampleRate) : sampleRate_(sampleRate) { pending_.push_back(IdleLevels(0)); }

  // Edges must be added in time order, since NextTimedLevels looks at the front of the queue and
  // nothing behind it.
  void Add(const ToneEdge& edge) { pending_.push_back(ToTimedLevels(edge, sampleRate_, 0)); }

  void SetKeyingLine(bool /*keyDown*/) override {}
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    if (pending_.empty() || pending_.front().timeNs > untilNs) return std::nullopt;
    const TimedLevels next = pending_.front();
    pending_.pop_front();
    return next;
  }

 private:
  int sampleRate_;
  std::deque<TimedLevels> pending_;
};

// The loop wants a keyer and a frequency to drive; receiving a recording needs neither, so these
// do nothing.
struct NoKeyer {
  std::optional<bool> OnPass(std::int64_t /*dotEstimate*/) { return std::nullopt; }
};
struct NoFrequency {
  void OnLevelChange() {}
};

}  // namespace

std::int64_t ReceiveRecording(WavReader& reader, ReceiveSink& sink, const RecordingReceiveOptions& options) {
  const int rate = reader.SampleRate();
  ToneDetector detector(rate, options.detector);
  EdgeFeedPort port(rate);
  Receiver receiver(sink);
  NoKeyer keyer;
  NoFrequency frequency;
  PassCounter passes;
  StationLoop loop(port, receiver, keyer, frequency, passes);

  std::int64_t pass = 0;
  // Runs each pass due up to and including timeNs, counting on from the previous call. With 20000
  // ns passes, 50000 runs those at 0, 20000 and 40000 and leaves `pass` at 3. passNs must be above
  // zero, or the loop would not end.
  const auto runUntil = [&](std::int64_t timeNs) {
    while (pass * options.passNs <= timeNs) loop.RunPass(pass++ * options.passNs);
  };

  std::vector<float> samples(kChunkFrames);
  std::vector<ToneEdge> edges;
  while (const std::size_t got = reader.Read(samples)) {
    edges.clear();
    detector.Process(std::span<const float>(samples.data(), got), edges);
    for (const ToneEdge& edge : edges) port.Add(edge);
    // Passes before the settled sample can no longer receive an edge.
    runUntil(SampleTimeNs(detector.SettledSample(), rate) - 1);
  }
  edges.clear();
  detector.Finish(edges);
  for (const ToneEdge& edge : edges) port.Add(edge);
  const std::int64_t endNs = SampleTimeNs(detector.SamplesTaken(), rate);
  runUntil(endNs);
  // The minute is simulated time, at most 3,000,000 passes of 20000 ns; it bounds the tail if the
  // line never goes idle for long enough.
  const std::int64_t tailEnd = endNs + kLongestTailNs;
  while (pass * options.passNs <= tailEnd) {
    loop.RunPass(pass++ * options.passNs);
    const bool idle = receiver.Level() == 1;
    if (idle && receiver.RunPasses() > receiver.Thresholds().wordGap) break;
  }
  return pass;
}

}  // namespace didada
