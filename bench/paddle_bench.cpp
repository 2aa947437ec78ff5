// A paddle on the serial port through the preload shim (a pty given modem lines): the time
// from a contact's edge on CTS to the key line's edge on DTR, through the port's input thread,
// the station loop and the keyers, as the station runs them. Straight mode (both edges follow
// the contact) and iambic B (a touch starts its dit). Then the sidetone: how late a key change
// is heard, as the open PortAudio stream reports it plus the sidetone's own fixed delay, and as
// recorded back from the monitor of a null sink of a sound server the bench starts itself.
// The shim's line changes are system calls into a shared page, not USB transfers: a real
// adapter adds its bus latency.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loop/event_queue.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "loop/wake_flag.hpp"
#include "paddle/paddle_keyer.hpp"
#include "port/open_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "shim/shim_lines.hpp"
#include "station/station_keying.hpp"
#include "transmit/keyer.hpp"
#ifdef DIDADA_HAVE_SIDETONE
#include <portaudio.h>
#include <stdlib.h>

#include "audio/portaudio_session.hpp"
#include "audio/sidetone_output.hpp"
#include "loop/loop_clock.hpp"
#include "support/null_sink_server.hpp"
#endif

namespace {

using didada::shim::ShimLines;
constexpr int kEdges = 1000;

void EnsureShim(char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, DIDADA_SERIAL_SHIM) != nullptr) return;
  setenv("LD_PRELOAD", DIDADA_SERIAL_SHIM, 1);
  execv("/proc/self/exe", argv);
  std::perror("execv");
  std::exit(1);
}

void PrintFigures(const char* what, std::vector<double> us) {
  if (us.empty()) {
    std::printf("%-34s no edges\n", what);
    return;
  }
  std::sort(us.begin(), us.end());
  const auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
  };
  std::printf("%-34s n=%5zu  p50 %7.1f us  p99 %7.1f us  max %7.1f us\n", what, us.size(), at(0.5), at(0.99),
              us.back());
}

struct NullSink final : didada::ReceiveSink {
  void OnReceiveEvent(didada::ReceiveEvent) override {}
};

void MeasurePaddle(ShimLines& lines, didada::PaddleMode mode, const char* what) {
  auto opened = didada::OpenPort("serial:" + lines.device() + ",dit=cts,dah=dsr", {});
  if (opened.error) {
    std::fprintf(stderr, "the serial port did not open through the shim\n");
    std::exit(1);
  }
  NullSink sink;
  didada::Receiver receiver(sink);
  didada::Keyer keyer;
  keyer.SetUnitLoops(50);  // 1 ms at 50 000 passes a second: a dit ends well before the next touch
  didada::PaddleKeyer paddle;
  paddle.Set(didada::PaddleSettings{.mode = mode});
  didada::EventQueue<didada::HandSign> signs;
  didada::WakeFlag wake;
  didada::StationKeying keying(keyer, paddle, signs, wake);
  didada::FrequencyCounter frequency;
  didada::PassCounter passes;
  didada::StationLoop<didada::Receiver, didada::StationKeying, didada::FrequencyCounter> loop(
      *opened.port, receiver, keying, frequency, passes);
  didada::StationWorker worker;
  worker.Start(loop);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::size_t before = lines.Outputs().size();
  const bool straight = mode == didada::PaddleMode::Straight;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> gapUs(3000, 6000);
  std::vector<std::int64_t> contactNs;  // the edges the key line must follow
  for (int i = 0; i < kEdges; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    const std::int64_t closed = lines.SetInput(TIOCM_CTS, true);
    contactNs.push_back(closed);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    const std::int64_t opened_ = lines.SetInput(TIOCM_CTS, false);
    if (straight) contactNs.push_back(opened_);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  worker.Stop();
  signs.Drain([](didada::HandSign) {});

  // The key line's edges in order: with straight keying every one, with iambic the key-downs.
  const auto outputs = lines.Outputs();
  std::vector<std::int64_t> keyNs;
  bool down = false;
  for (std::size_t i = before; i < outputs.size(); ++i) {
    const bool now = (outputs[i].lines & TIOCM_DTR) != 0;
    if (now != down && (straight || now)) keyNs.push_back(outputs[i].timeNs);
    down = now;
  }
  // Each contact edge with the first key edge at or after it. A touch the sleep held longer than a
  // dit and its space makes a second dit, which belongs to no contact edge.
  std::vector<double> latency;
  std::size_t key = 0;
  std::size_t unmatched = 0;
  for (std::size_t i = 0; i < contactNs.size(); ++i) {
    while (key < keyNs.size() && keyNs[key] < contactNs[i]) ++key;
    const bool beforeNext = i + 1 == contactNs.size() || (key < keyNs.size() && keyNs[key] < contactNs[i + 1]);
    if (key == keyNs.size() || !beforeNext) {
      ++unmatched;
      continue;
    }
    latency.push_back(static_cast<double>(keyNs[key] - contactNs[i]) / 1e3);
    ++key;
  }
  if (unmatched > 0) std::printf("%s: %zu contact edges the key line did not follow\n", what, unmatched);
  PrintFigures(what, latency);
}

#ifdef DIDADA_HAVE_SIDETONE
// The monitor's samples as they arrive, each buffer with CLOCK_MONOTONIC at its callback and
// how long before that PortAudio says its first sample was captured.
struct Recording {
  static constexpr int kRate = 48000;
  std::vector<float> samples = std::vector<float>(40 * kRate);
  struct Buffer {
    std::size_t first;
    std::size_t frames;
    std::int64_t arrivedNs;
    double capturedAgoSeconds;
  };
  std::vector<Buffer> buffers = std::vector<Buffer>(100'000);
  std::atomic<std::size_t> sampleCount{0};
  std::atomic<std::size_t> bufferCount{0};
};

int RecordCallback(const void* input, void* /*output*/, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                   PaStreamCallbackFlags /*flags*/, void* user) {
  auto& recording = *static_cast<Recording*>(user);
  const std::int64_t now = didada::MonotonicNowNs();
  const std::size_t first = recording.sampleCount.load(std::memory_order_relaxed);
  const std::size_t buffer = recording.bufferCount.load(std::memory_order_relaxed);
  if (first + frames > recording.samples.size() || buffer == recording.buffers.size()) return paComplete;
  std::memcpy(&recording.samples[first], input, frames * sizeof(float));
  recording.buffers[buffer] = {first, frames, now, time->currentTime - time->inputBufferAdcTime};
  recording.sampleCount.store(first + frames, std::memory_order_release);
  recording.bufferCount.store(buffer + 1, std::memory_order_release);
  return paContinue;
}

// Key-downs on the sidetone's renderer at random times, recorded back from the null sink's
// monitor: the time from the key change to the first recorded sample above 2 % of the level
// (within 1 ms of the raised-cosine edge's start), by the buffer's arrival (an upper bound,
// with the recording's own buffering) and by PortAudio's capture time of the sample.
void MeasureLoopback(const didada::SidetoneSettings& settings) {
  didada::PortAudioSession session;
  const std::optional<int> device = didada::FindPortAudioDevice("pulse", true);
  if (!session.Error().empty() || !device) {
    std::printf("loopback: no pulse input\n");
    return;
  }
  auto opened = didada::SidetoneOutput::Open(settings);
  if (!opened) {
    std::printf("loopback: the sidetone did not open\n");
    return;
  }
  auto recording = std::make_unique<Recording>();
  PaStreamParameters parameters{};
  parameters.device = *device;
  parameters.channelCount = 1;
  parameters.sampleFormat = paFloat32;
  parameters.suggestedLatency = Pa_GetDeviceInfo(*device)->defaultLowInputLatency;
  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, &parameters, nullptr, Recording::kRate, paFramesPerBufferUnspecified, paClipOff,
                    &RecordCallback, recording.get()) != paNoError ||
      Pa_StartStream(stream) != paNoError) {
    std::printf("loopback: the monitor did not open for recording\n");
    didada::CloseStream(stream);
    return;
  }
  const double inputLatency = Pa_GetStreamInfo(stream)->inputLatency;
  didada::SidetoneRenderer& renderer = (*opened)->renderer();
  // The recording starts with a backlog of the monitor (half a second here) that its callbacks
  // drain faster than real time: the keying starts once they are caught up.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t count = recording->bufferCount.load(std::memory_order_acquire);
    if (count > 0 && recording->buffers[count - 1].capturedAgoSeconds < 2 * inputLatency) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::mt19937 random(11);
  std::uniform_int_distribution<int> gapUs(30'000, 50'000);
  std::vector<std::int64_t> downNs;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    downNs.push_back(didada::MonotonicNowNs());
    renderer.OnKey({downNs.back(), true});
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    renderer.OnKey({didada::MonotonicNowNs(), false});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  didada::CloseStream(stream);

  const float threshold = static_cast<float>(0.02 * settings.level);
  std::vector<double> arrived;
  std::vector<double> captured;
  std::size_t edge = 0;
  bool sounding = false;
  std::size_t quiet = 0;
  const std::size_t buffers = recording->bufferCount.load(std::memory_order_acquire);
  for (std::size_t b = 0; b < buffers && edge < downNs.size(); ++b) {
    const Recording::Buffer& buffer = recording->buffers[b];
    for (std::size_t i = 0; i < buffer.frames; ++i) {
      const bool loud = std::abs(recording->samples[buffer.first + i]) > threshold;
      quiet = loud ? 0 : quiet + 1;
      if (sounding && quiet > Recording::kRate / 200) sounding = false;  // 5 ms of silence: the tone ended
      if (!loud || sounding) continue;
      sounding = true;
      const auto capturedNs = buffer.arrivedNs - static_cast<std::int64_t>(buffer.capturedAgoSeconds * 1e9) +
                              static_cast<std::int64_t>(i * 1e9 / Recording::kRate);
      while (edge + 1 < downNs.size() && downNs[edge + 1] <= capturedNs) ++edge;  // an onset never heard
      if (edge < downNs.size() && downNs[edge] <= capturedNs) {
        arrived.push_back(static_cast<double>(buffer.arrivedNs - downNs[edge]) / 1e3);
        captured.push_back(static_cast<double>(capturedNs - downNs[edge]) / 1e3);
        ++edge;
      }
    }
  }
  std::printf(
      "loopback through the null sink's monitor (recording's reported input latency %.2f ms), %zu of %zu "
      "key-downs heard:\n",
      inputLatency * 1e3, captured.size(), downNs.size());
  PrintFigures("  key-down -> onset captured", captured);
  PrintFigures("  key-down -> onset's buffer arrived", arrived);
}
#endif

void MeasureSidetone() {
#ifdef DIDADA_HAVE_SIDETONE
  didada::testing::NullSinkServer server("didada_bench");
  if (!server.running()) std::printf("(no null sink could start: the default output is measured)\n");
  didada::SidetoneSettings settings;
  if (const char* latency = std::getenv("DIDADA_SIDETONE_LATENCY_MS"))
    settings.latencyMs = std::atof(latency);  // to compare
  {
    auto opened = didada::SidetoneOutput::Open(settings);
    if (!opened) {
      std::printf("key line -> sidetone: no sound output here\n");
      return;
    }
    const double fixed = (*opened)->FixedDelaySeconds() * 1e3;
    const double reported = (*opened)->ReportedOutputLatencySeconds() * 1e3;
    std::printf("key line -> sidetone: fixed delay %.2f ms + PortAudio's reported output latency %.2f ms = %.2f ms\n",
                fixed, reported, fixed + reported);
  }
  if (server.running()) MeasureLoopback(settings);
#else
  std::printf("key line -> sidetone: built without sound\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  EnsureShim(argv);
  const auto stateFile =
      std::filesystem::temp_directory_path() / ("didada_paddle_bench_lines_" + std::to_string(::getpid()));
  ShimLines lines(stateFile.string());
  std::printf("Paddle on the serial port through the shim, %u hardware threads\n\n",
              std::thread::hardware_concurrency());
  if (argc > 1 && std::strcmp(argv[1], "--sidetone") == 0) {  // the sidetone only
    MeasureSidetone();
    return 0;
  }
  MeasurePaddle(lines, didada::PaddleMode::Straight, "contact -> key line, straight");
  MeasurePaddle(lines, didada::PaddleMode::IambicB, "contact -> key-down, iambic B");
  MeasureSidetone();
  return 0;
}
