/*
 * Gathers the selectable sound inputs into one list: PortAudio's input-capable devices first, then
 * the sound server's sources, or an error when PortAudio fails to start or nothing is found.
 */
#include "audio/audio_inputs.hpp"

#include <portaudio.h>

#include "audio/portaudio_session.hpp"
#include "audio/sound_server_sources.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {

using namespace didada::literals;

Result<std::vector<AudioInputChoice>, SoundError> ListAudioInputs() {
  // Keeps PortAudio initialised until return; the device info pointers read below are valid only
  // that long, so names are copied into the list.
  const PortAudioSession session;
  if (!session.Error().empty()) {
    return SoundError{std::string("звуковая система недоступна: "_w) + Utf8ToCp1251Dropping(session.Error())};
  }
  std::vector<AudioInputChoice> inputs;
  const PaDeviceIndex defaultInput = Pa_GetDefaultInputDevice();
  const int count = Pa_GetDeviceCount();
  for (int index = 0; index < count; ++index) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (info == nullptr || info->maxInputChannels <= 0) continue;
    inputs.push_back({index, info->name != nullptr ? info->name : "", index == defaultInput, {}});
  }
  // The server's sources are reached through its ALSA plugin, so only where PortAudio has ALSA.
  if (Pa_HostApiTypeIdToHostApiIndex(paALSA) >= 0) {
    // A failed server query counts as no sources, so the PortAudio devices found above are still
    // returned.
    for (SoundServerSource& source : ListSoundServerSources().value_or(std::vector<SoundServerSource>{})) {
      inputs.push_back({-1, std::move(source.name), false, std::move(source.description)});
    }
  }
  if (inputs.empty()) return SoundError{std::string("нет звуковых входов"_w)};
  return inputs;
}

}  // namespace didada
