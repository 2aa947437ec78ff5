/*
 * Turns live sound into timed key levels that the station's loop can take like those of any port.
 * PortAudio's callback copies samples into a ring, a detection thread runs them through the tone
 * detector, and the edges it finds go through a second ring to the loop, which is woken and takes
 * them by time. The detection thread also keeps the spectrum and the feed current. Sample
 * positions become times through the moment of the first sample, which the callback sets once.
 */
#include "audio/audio_input_port.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <portaudio.h>
#include <vector>

#include "audio/timed_edge.hpp"
#include "loop/loop_clock.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::size_t kChunk = 1024;
constexpr std::chrono::milliseconds kIdleWait{5};

// An empty device shows as plain "audio", a device "USB" as "audio:USB".
PortError DeviceError(std::string_view device, std::string_view reason, std::string detail = {}) {
  std::string shown = "audio";
  if (!device.empty()) shown += ":" + Utf8ToCp1251Dropping(device);
  return PortError{shown, std::string(reason), std::move(detail), PortErrorKind::AudioDevice};
}

}  // namespace

PortResult<AudioInputPort> AudioInputPort::Open(std::string_view device, ToneDetectorOptions options) {
  auto session = std::make_unique<PortAudioSession>();
  if (!session->Error().empty()) {
    return DeviceError(device, "звуковая система недоступна"_w, Utf8ToCp1251Dropping(session->Error()));
  }
  const auto found = FindSoundInput(device);
  if (!found) {
    PortError error = DeviceError(device, found.error().reason);
    // Set for a failed lookup alone, so a caller can tell an absent device from one that would not
    // open.
    error.missing = true;
    return error;
  }
  const SoundInput input = *found;

  // The callback and the thread both hold this object's address, so it lives on the heap and must
  // not move. If the stream fails to start, the destructor ends the thread.
  std::unique_ptr<AudioInputPort> port(new AudioInputPort(std::move(session), input.rate, options));
  if (auto started = StartSoundInput(input, &ForwardSamples<AudioInputPort>, port.get(), &port->stream_); !started) {
    return DeviceError(device, "не удалось открыть звуковой вход"_w, std::move(started).error().reason);
  }
  return port;
}

// Detection starts here, before any stream exists, and idles until samples come. Members are
// initialised in declaration order, so thread_ must be declared after all that Detect uses.
AudioInputPort::AudioInputPort(std::unique_ptr<PortAudioSession> session, int rate, ToneDetectorOptions options)
    : session_(std::move(session)),
      rate_(rate),
      detector_(rate, options),
      feed_(rate),
      spectrum_(rate),
      thread_([this](std::stop_token stop) { Detect(stop); }) {}

AudioInputPort::~AudioInputPort() {
  CloseStream(stream_);  // the callback goes first, then the thread it feeds
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void AudioInputPort::OnSamples(const float* input, unsigned long frames) {
  if (firstSampleNs_.load(std::memory_order_relaxed) < 0) {
    // The buffer was filled before this call, so its first sample is dated back by its length: 480
    // frames at 48000 Hz give 10 ms.
    const auto bufferNs = static_cast<std::int64_t>(frames) * 1'000'000'000 / rate_;
    firstSampleNs_.store(MonotonicNowNs() - bufferNs, std::memory_order_release);
  }
  // Null input stores nothing, so all its frames count as dropped and return as silence.
  const std::span<const float> samples(input, input == nullptr ? 0 : frames);
  const std::size_t stored = samples_.PushSome(samples);
  if (stored < frames) dropped_.fetch_add(frames - stored, std::memory_order_relaxed);
}

void AudioInputPort::Detect(std::stop_token stop) {
  std::vector<float> chunk(kChunk);
  std::vector<ToneEdge> found;
  std::vector<EnvelopePoint> envelope;
  std::uint64_t silenced = 0;
  while (!stop.stop_requested()) {
    std::size_t got = samples_.PopSome(chunk);
    // Lost samples come back as silence, so every later edge keeps its sample's time.
    const std::uint64_t dropped = dropped_.load(std::memory_order_relaxed);
    if (got == 0 && dropped > silenced) {
      // At most one chunk a pass: 3000 lost samples with the ring empty become 1024, 1024 and 952.
      got = static_cast<std::size_t>(std::min<std::uint64_t>(dropped - silenced, chunk.size()));
      std::fill(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got), 0.0f);
      silenced += got;
    }
    if (got == 0) {
      std::this_thread::sleep_for(kIdleWait);
      continue;
    }
    found.clear();
    detector_.SetUnitRange(feed_.LeastUnitSeconds(), feed_.MostUnitSeconds());
    detector_.Process(std::span<const float>(chunk.data(), got), found);
    spectrum_.Push(std::span<const float>(chunk.data(), got), detector_.State());
    const std::int64_t startNs = firstSampleNs_.load(std::memory_order_acquire);
    if (startNs >= 0) feed_.SetStartNs(startNs);
    const ToneDetectorState state = detector_.State();
    // A full ring means nobody decodes: dropped.
    if (state.lastShownSample != lastShown_) {
      lastShown_ = state.lastShownSample;
      feed_.PushShown(lastShown_);
    }
    feed_.Publish(state.unitSeconds, state.lastShownSample, detector_.SettledSample());
    if (feed_.EnvelopeWanted()) {
      detector_.KeepEnvelope();
      envelope.clear();
      detector_.TakeEnvelope(envelope);
      // A full ring means the decoder has not drained it for half a minute: dropped.
      for (const EnvelopePoint& point : envelope) feed_.PushEnvelope(point);
    }
    for (const ToneEdge& edge : found) {
      // The worker takes edges at every pass; a full ring means it has stopped, so drop.
      edges_.Push(ToTimedLevels(edge, rate_, startNs));
    }
    // One wake for the whole chunk, after its edges are in the ring.
    if (!found.empty()) inputWake_.Notify();
  }
}

void AudioInputPort::OnLoopStart(std::chrono::steady_clock::time_point start) {
  loopStartNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
}

std::optional<TimedLevels> AudioInputPort::NextTimedLevels(std::int64_t untilNs) {
  if (!idleSent_) {
    idleSent_ = true;
    // The first answer is the idle level, dated no later than asked: a start at 500 with untilNs
    // 400 gives 400.
    return IdleLevels(std::min(loopStartNs_, untilNs));
  }
  const std::optional<TimedLevels> next = edges_.Peek();
  // An edge beyond untilNs stays in the ring for a later call.
  if (!next || next->timeNs > untilNs) return std::nullopt;
  edges_.Pop();
  return next;
}

}  // namespace didada
