#include "audio/portaudio_session.hpp"

#include <charconv>
#include <pa_linux_alsa.h>
#include <portaudio.h>

#include "audio/audio_inputs.hpp"
#include "audio/sound_server_sources.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

#if defined(__linux__)
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#endif

namespace didada {
namespace {

using namespace didada::literals;

constexpr int kPreferredInputRate = 8000;

#if defined(__linux__)
// ALSA writes a dozen lines to stderr for every card its default configuration names but the
// machine lacks, each time PortAudio probes the devices. The station says once, in its own words,
// when there is no sound device; the probing noise only hides that line.
void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/,
                       ...) {}
// The same for the JACK client library, when no JACK server runs (the usual case).
void IgnoreJackMessage(const char* /*message*/) {}
#endif

}  // namespace

PortAudioSession::PortAudioSession() {
#if defined(__linux__)
  snd_lib_error_set_handler(&IgnoreAlsaMessage);
  jack_set_error_function(&IgnoreJackMessage);
  jack_set_info_function(&IgnoreJackMessage);
#endif
  const PaError error = Pa_Initialize();
  if (error == paNoError) {
    initialised_ = true;
  } else {
    error_ = Pa_GetErrorText(error);
  }
}

PortAudioSession::~PortAudioSession() {
  if (initialised_) Pa_Terminate();
}

namespace {

// What the sound server's ALSA plugin is asked for when PortAudio does not list its `pulse`
// device: the plugin buffers on its own side, so a short request keeps the added delay small.
constexpr double kServerSourceLatencySeconds = 0.02;

// The `pulse` device's own low latency (8 ms here, against 20 ms for the fixed request): a
// source opened by name through the same plugin then buffers no more than that device does.
double ServerSourceLatency() {
  for (int index = 0; index < Pa_GetDeviceCount(); ++index) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (info != nullptr && info->name != nullptr && std::string_view(info->name) == "pulse" &&
        info->maxInputChannels > 0) {
      return info->defaultLowInputLatency;
    }
  }
  return kServerSourceLatencySeconds;
}

// The stream parameters of `input`; `alsa` is filled in and pointed to for a server source, so it
// must live as long as the parameters are used.
PaStreamParameters InputParameters(const SoundInput& input, PaAlsaStreamInfo& alsa) {
  PaStreamParameters parameters{};
  parameters.channelCount = 1;
  parameters.sampleFormat = paFloat32;
  if (input.alsaDevice.empty()) {
    parameters.device = input.device;
    parameters.suggestedLatency = Pa_GetDeviceInfo(input.device)->defaultLowInputLatency;
  } else {
    PaAlsa_InitializeStreamInfo(&alsa);
    alsa.deviceString = input.alsaDevice.c_str();
    parameters.device = paUseHostApiSpecificDeviceSpecification;
    parameters.suggestedLatency = ServerSourceLatency();
    parameters.hostApiSpecificStreamInfo = &alsa;
  }
  return parameters;
}

std::string NoSuchInput() {
  const std::string reason("нет такого звукового входа"_w);
  const auto inputs = ListAudioInputs();
  if (!inputs) return reason + std::string("; звуковых входов нет"_w);
  std::string known;
  for (const AudioInputChoice& choice : *inputs) {
    known += known.empty() ? std::string("; есть: "_w) : std::string("; ");
    known += Utf8ToCp1251Dropping(choice.name);
  }
  return known.empty() ? reason + std::string("; звуковых входов нет"_w) : reason + known;
}

}  // namespace

Result<SoundInput, SoundError> FindSoundInput(std::string_view device) {
  SoundInput input;
  double rate = kPreferredInputRate;
  std::optional<int> index = FindPortAudioDevice(device, true);
  if (!device.empty() && Pa_HostApiTypeIdToHostApiIndex(paALSA) >= 0) {
    // A server source by its exact name comes before a PortAudio name that merely contains it.
    const std::optional<std::vector<SoundServerSource>> sources = ListSoundServerSources();
    for (const SoundServerSource& source : sources.value_or(std::vector<SoundServerSource>{})) {
      if (source.name == device) {
        input.alsaDevice = SoundServerAlsaDevice(source.name);
        index.reset();
        break;
      }
    }
  }
  if (!index && input.alsaDevice.empty()) return SoundError{NoSuchInput()};
  if (index) {
    input.device = *index;
    PaAlsaStreamInfo alsa{};
    const PaStreamParameters parameters = InputParameters(input, alsa);
    if (Pa_IsFormatSupported(&parameters, nullptr, rate) != paFormatIsSupported) {
      rate = Pa_GetDeviceInfo(*index)->defaultSampleRate;
    }
  }
  // The server converts any rate; the plugin is asked for the one the detector prefers.
  const int wholeRate = static_cast<int>(rate);
  if (wholeRate < 8000 || wholeRate > 192000) return SoundError{std::string("неподходящая частота дискретизации"_w)};
  input.rate = wholeRate;
  return input;
}

Result<void, SoundError> StartSoundInput(const SoundInput& input, PaStreamCallback* callback, void* user,
                                         void** stream) {
  PaAlsaStreamInfo alsa{};
  const PaStreamParameters parameters = InputParameters(input, alsa);
  PaStream* opened = nullptr;
  PaError error =
      Pa_OpenStream(&opened, &parameters, nullptr, input.rate, paFramesPerBufferUnspecified, paClipOff, callback, user);
  if (error == paNoError) {
    *stream = opened;
    error = Pa_StartStream(opened);
  }
  if (error != paNoError) return SoundError{Utf8ToCp1251Dropping(Pa_GetErrorText(error))};
  return {};
}

void CloseStream(void* stream) {
  if (stream == nullptr) return;
  Pa_StopStream(static_cast<PaStream*>(stream));
  Pa_CloseStream(static_cast<PaStream*>(stream));
}

std::optional<int> FindPortAudioDevice(std::string_view name, bool input) {
  const auto usable = [&](int index) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    return info != nullptr && (input ? info->maxInputChannels : info->maxOutputChannels) > 0;
  };
  if (name.empty()) {
    const PaDeviceIndex index = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (index == paNoDevice || !usable(index)) return std::nullopt;
    return index;
  }
  int number = -1;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  const int count = Pa_GetDeviceCount();
  if (error == std::errc() && end == name.data() + name.size()) {
    if (number >= 0 && number < count && usable(number)) return number;
    return std::nullopt;
  }
  for (int index = 0; index < count; ++index) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (info != nullptr && std::string_view(info->name).find(name) != std::string_view::npos && usable(index)) {
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace didada
