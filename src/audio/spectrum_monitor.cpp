/*
 * Feeds a tuning display from a live sound input or a looping WAV file. Both factories build the
 * monitor, hand it its source and only then call Start, which picks the thread's loop by that
 * source. Live samples go from the callback through the ring to RunInput, while RunRecording reads
 * the file itself at the pace of the clock. Either loop runs the detector, then the tap, from
 * which the display takes frames.
 */
#include "audio/spectrum_monitor.hpp"

#include <chrono>
#include <portaudio.h>
#include <vector>

#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::size_t kChunk = 512;
// Far shorter than the ring lasts: at 8 kHz about 80 samples come in 10 ms, and the ring has room
// for some four seconds.
constexpr std::chrono::milliseconds kIdleWait{10};

}  // namespace

Result<std::unique_ptr<SpectrumMonitor>, SoundError> SpectrumMonitor::OpenInput(std::string_view device,
                                                                                ToneDetectorOptions options) {
  auto session = std::make_unique<PortAudioSession>();
  if (!session->Error().empty()) return SoundError{std::string("звуковая система недоступна"_w)};
  auto found = FindSoundInput(device);
  if (!found) return std::move(found).error();
  const SoundInput input = *found;

  std::unique_ptr<SpectrumMonitor> monitor(new SpectrumMonitor(input.rate, options));
  monitor->session_ = std::move(session);
  monitor->Start();  // the thread that empties the ring runs before the first sample comes
  // The callback gets the bare pointer, so the monitor must stay at this address while the stream
  // runs. On failure the unique_ptr destroys it, which stops and joins the thread already started.
  if (auto started = StartSoundInput(input, &ForwardSamples<SpectrumMonitor>, monitor.get(), &monitor->stream_);
      !started) {
    return SoundError{std::string("не удалось открыть звуковой вход: "_w) + started.error().reason};
  }
  return monitor;
}

Result<std::unique_ptr<SpectrumMonitor>, SoundError> SpectrumMonitor::OpenRecording(const std::filesystem::path& file,
                                                                                    ToneDetectorOptions options) {
  auto opened = WavReader::Open(file);
  if (!opened) return SoundError{std::move(opened).error().reason};
  auto reader = std::move(*opened);
  std::unique_ptr<SpectrumMonitor> monitor(new SpectrumMonitor(reader->SampleRate(), options));
  monitor->file_ = file;
  monitor->reader_ = std::move(reader);
  monitor->Start();
  return monitor;
}

SpectrumMonitor::SpectrumMonitor(int rate, ToneDetectorOptions options)
    : rate_(rate), detector_(rate, options), tap_(rate) {}

// Not part of the constructor, because reader_ must be set by then: it decides which loop runs.
void SpectrumMonitor::Start() {
  if (reader_) {
    thread_ = std::jthread([this](std::stop_token stop) { RunRecording(stop); });
  } else {
    thread_ = std::jthread([this](std::stop_token stop) { RunInput(stop); });
  }
}

SpectrumMonitor::~SpectrumMonitor() {
  CloseStream(stream_);  // the callback goes first, then the thread it feeds
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void SpectrumMonitor::OnSamples(const float* input, unsigned long frames) {
  // Samples that find the ring full are dropped: a display may skip, it has no time base.
  if (input != nullptr) samples_.PushSome(std::span<const float>(input, frames));
}

void SpectrumMonitor::RunInput(std::stop_token stop) {
  std::vector<float> chunk(kChunk);
  std::vector<ToneEdge> edges;
  while (!stop.stop_requested()) {
    const std::size_t got = samples_.PopSome(chunk);
    if (got == 0) {
      std::this_thread::sleep_for(kIdleWait);
      continue;
    }
    const std::span<const float> samples(chunk.data(), got);
    // The edges are thrown away; the display needs only the detector's state, taken after these
    // samples so that it matches the spectrum.
    edges.clear();
    detector_.Process(samples, edges);
    tap_.Push(samples, detector_.State());
  }
}

void SpectrumMonitor::RunRecording(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  std::vector<float> chunk(kChunk);
  std::vector<ToneEdge> edges;
  const Clock::time_point start = Clock::now();
  std::int64_t played = 0;  // samples handed to the detector
  while (!stop.stop_requested()) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // Counted from the start rather than summed per pass, so late wake-ups and rounding do not add
    // up: 10,000 µs at 8000 Hz make 80 samples due.
    const std::int64_t due = elapsed * rate_ / 1'000'000;
    if (played >= due) {
      std::this_thread::sleep_for(kIdleWait);
      continue;
    }
    // After a delay the backlog is worked off in chunks of up to 512 without sleeping.
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(due - played, kChunk));
    std::size_t got = reader_->Read(std::span<float>(chunk.data(), wanted));
    if (got == 0) {
      // The end: from the beginning again, for as long as the display is open.
      auto reopened = WavReader::Open(file_);
      // If reopening fails, the old reader stays, and a second empty read ends the thread, as an
      // empty recording does. Neither the clock nor the played count restarts with the file.
      if (reopened) reader_ = std::move(*reopened);
      got = reader_->Read(std::span<float>(chunk.data(), wanted));
      if (got == 0) return;
    }
    played += static_cast<std::int64_t>(got);
    const std::span<const float> samples(chunk.data(), got);
    edges.clear();
    detector_.Process(samples, edges);
    tap_.Push(samples, detector_.State());
  }
}

}  // namespace didada
