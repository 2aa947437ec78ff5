#include "audio/portaudio_session.hpp"

#include <charconv>
#include <portaudio.h>

namespace didada {

PortAudioSession::PortAudioSession() {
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
