/*
 * Opens a mono float output stream whose callback asks a SidetoneRenderer for samples, stamped
 * with the current monotonic time. Opening goes from the PortAudio session to the device, the
 * sample rate, the renderer and finally the stream, and a failure at any step returns a reason.
 * The finished object owns session, renderer and stream together, because the callback uses the
 * renderer for as long as the stream runs.
 */
#include "audio/sidetone_output.hpp"

#include <algorithm>
#include <ctime>
#include <portaudio.h>

#include "loop/loop_clock.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

int OutputCallback(const void* /*input*/, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
                   PaStreamCallbackFlags /*flags*/, void* renderer) {
  // With one channel a frame is one float, so the frame count is also the span's length.
  static_cast<SidetoneRenderer*>(renderer)->Render(std::span<float>(static_cast<float*>(output), frames),
                                                   MonotonicNowNs());
  return paContinue;
}

}  // namespace

Result<std::unique_ptr<SidetoneOutput>, SoundError> SidetoneOutput::Open(const SidetoneSettings& settings) {
  auto session = std::make_unique<PortAudioSession>();
  if (!session->Error().empty()) {
    return SoundError{std::string("звуковая система недоступна: "_w) + Utf8ToCp1251Dropping(session->Error())};
  }
  const std::optional<int> index = FindPortAudioDevice(settings.device, false);
  if (!index) return SoundError{std::string("нет звукового выхода"_w)};

  PaStreamParameters parameters{};
  parameters.device = *index;
  parameters.channelCount = 1;
  parameters.sampleFormat = paFloat32;
  parameters.suggestedLatency = Pa_GetDeviceInfo(*index)->defaultLowOutputLatency;
  double rate = kPreferredRate;
  // A device that refuses 48000 Hz is opened at its own default rate, and the renderer is built
  // for whichever rate was chosen.
  if (Pa_IsFormatSupported(nullptr, &parameters, rate) != paFormatIsSupported) {
    rate = Pa_GetDeviceInfo(*index)->defaultSampleRate;
  }
  // Out-of-range settings are pulled to the nearest limit: 250 ms becomes 100 ms, a delay of
  // 100,000,000 ns.
  const double latencyMs =
      std::clamp(settings.latencyMs, SidetoneSettings::kMinLatencyMs, SidetoneSettings::kMaxLatencyMs);
  const auto delayNs = static_cast<std::int64_t>(latencyMs * 1e6);
  auto renderer = std::make_unique<SidetoneRenderer>(static_cast<int>(rate), delayNs);
  // Set before the stream starts, so the first buffer already has the operator's settings.
  renderer->SetPitch(settings.pitchHz);
  renderer->SetLevel(settings.level);
  renderer->SetEnabled(settings.enabled);
  std::unique_ptr<SidetoneOutput> output(new SidetoneOutput(std::move(session), std::move(renderer)));
  output->delayNs_ = delayNs;

  PaStream* stream = nullptr;
  // Clipping can be off because the shaper limits the level to 0..1, which keeps its samples
  // within full scale.
  PaError error = Pa_OpenStream(&stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified, paClipOff,
                                &OutputCallback, output->renderer_.get());
  if (error == paNoError) {
    // Stored before starting, so that if the start fails, destroying `output` on the error return
    // closes the stream.
    output->stream_ = stream;
    error = Pa_StartStream(stream);
  }
  if (error != paNoError) {
    return SoundError{std::string("не удалось открыть звуковой выход: "_w) +
                      Utf8ToCp1251Dropping(Pa_GetErrorText(error))};
  }
  return output;
}

SidetoneOutput::SidetoneOutput(std::unique_ptr<PortAudioSession> session, std::unique_ptr<SidetoneRenderer> renderer)
    : session_(std::move(session)), renderer_(std::move(renderer)) {}

// The stream is closed before the members are destroyed, so the callback cannot reach a renderer
// that is gone.
SidetoneOutput::~SidetoneOutput() { CloseStream(stream_); }

double SidetoneOutput::ReportedOutputLatencySeconds() const {
  if (stream_ == nullptr) return 0;
  const PaStreamInfo* info = Pa_GetStreamInfo(static_cast<PaStream*>(stream_));
  return info == nullptr ? 0 : info->outputLatency;
}

}  // namespace didada
