#include "audio/wav_port.hpp"

#include <vector>

#include "audio/timed_edge.hpp"
#include "text/cp1251.hpp"

namespace didada {
namespace {

constexpr std::size_t kChunkFrames = 2048;
// The detector runs far ahead of real time; when a ring is full it waits this long.
constexpr std::chrono::milliseconds kFullWait{20};
// How far, at the least, the playing must be behind the next edge the worker is yet to get
// for the detector to wait for the decoder (nanoseconds): many chunks (256 ms each at 8 kHz)
// and waits, so that edge is handed over before its time even on a loaded machine.
constexpr std::int64_t kEdgeLeadNs = 2'000'000'000;

}  // namespace

PortResult<WavPort> WavPort::Open(const std::filesystem::path& file, ToneDetectorOptions options, EnvelopeTaker taker) {
  auto opened = WavReader::Open(file);
  if (!opened) {
    AudioFileError& error = opened.error();
    return PortError{Utf8ToCp1251Dropping(file.string()), std::move(error.reason), std::move(error.detail),
                     PortErrorKind::ReplayFile};
  }
  return std::unique_ptr<WavPort>(new WavPort(std::move(*opened), options, taker));
}

WavPort::WavPort(std::unique_ptr<WavReader> reader, ToneDetectorOptions options, EnvelopeTaker taker)
    : reader_(std::move(reader)),
      detector_(reader_->SampleRate(), options),
      rate_(reader_->SampleRate()),
      feed_(rate_) {
  // Before the detector starts: it is far ahead within a fraction of a second, long before the
  // station makes its decoder.
  feed_.WantEnvelope(taker == EnvelopeTaker::Decoder);
  thread_ = std::jthread([this](std::stop_token stop) { Decode(stop); });
}

WavPort::~WavPort() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void WavPort::Decode(std::stop_token stop) {
  std::vector<float> samples(kChunkFrames);
  std::vector<ToneEdge> found;
  std::vector<EnvelopePoint> envelope;
  detector_.KeepEnvelope();
  bool end = false;
  while (!stop.stop_requested() && !end) {
    found.clear();
    detector_.SetUnitRange(feed_.LeastUnitSeconds(), feed_.MostUnitSeconds());
    if (const std::size_t got = reader_->Read(samples)) {
      detector_.Process(std::span<const float>(samples.data(), got), found);
    } else {
      detector_.Finish(found);
      end = true;
    }
    // The worker's edges first: nothing the decoder is waited for holds them back.
    for (const ToneEdge& edge : found) {
      while (!edges_.Push(edge)) {
        if (stop.stop_requested()) return;
        std::this_thread::sleep_for(kFullWait);
      }
    }
    // The worker may be asleep past an edge it could not see coming.
    if (!found.empty()) inputWake_.Notify();
    const std::int64_t settled = end ? detector_.SamplesTaken() : detector_.SettledSample();
    const ToneDetectorState state = detector_.State();
    if (state.lastShownSample != lastShown_) {
      lastShown_ = state.lastShownSample;
      while (!feed_.PushShown(lastShown_)) {
        if (stop.stop_requested()) return;
        std::this_thread::sleep_for(kFullWait);
      }
    }
    envelope.clear();
    detector_.TakeEnvelope(envelope);
    for (const EnvelopePoint& point : envelope) {
      // The decoder takes the points as their time comes: the detector, far ahead, waits for it.
      while (!feed_.PushEnvelope(point) && MayWaitForDecoder(settled)) {
        if (stop.stop_requested()) return;
        std::this_thread::sleep_for(kFullWait);
      }
    }
    // Published after the points: a decoder that reads the settled sample finds the envelope up
    // to it in the ring.
    feed_.Publish(state.unitSeconds, state.lastShownSample, settled);
  }
  decoded_.store(true, std::memory_order_release);
}

bool WavPort::MayWaitForDecoder(std::int64_t settledSample) const {
  if (!feed_.EnvelopeWanted()) return false;
  const std::int64_t startNs = feed_.StartNs();
  // Before the loop starts nothing plays, and the worker takes no edge.
  if (startNs == DecodeFeed::kUnknown) return true;
  const std::int64_t nowNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  // No edge the worker is yet to get comes before the settled sample.
  return startNs + SampleTimeNs(settledSample, rate_) - nowNs >= kEdgeLeadNs;
}

void WavPort::OnLoopStart(Clock::time_point start) {
  startNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  feed_.SetStartNs(startNs_);
  started_ = true;
}

std::optional<TimedLevels> WavPort::NextTimedLevels(std::int64_t untilNs) {
  if (!started_ || untilNs < startNs_) return std::nullopt;
  if (!idleSent_) {
    idleSent_ = true;
    return IdleLevels(startNs_);
  }
  const std::optional<ToneEdge> next = edges_.Peek();
  if (!next) return std::nullopt;
  const TimedLevels timed = ToTimedLevels(*next, rate_, startNs_);
  if (timed.timeNs > untilNs) return std::nullopt;
  edges_.Pop();
  return timed;
}

}  // namespace didada
