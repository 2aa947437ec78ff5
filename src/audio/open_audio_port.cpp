#include "audio/open_audio_port.hpp"

#include <filesystem>
#include <string>

#include "audio/audio_input_port.hpp"
#include "audio/wav_port.hpp"
#include "port/no_access_port.hpp"
#include "port/ppdev_port.hpp"

namespace didada {

PortOpenResult OpenSoundPort(const SoundSpec& sound, ToneDetectorOptions options, RunningSpectrum* spectrum,
                             KeyingMute mute) {
  if (sound.kind == SoundKind::Recording) {
    return OpenedOrNoAccess(WavPort::Open(std::filesystem::path(sound.name), options));
  }
  auto opened = AudioInputPort::Open(sound.name, options);
  if (opened && spectrum != nullptr) *spectrum = RunningSpectrum{sound, &(*opened)->Spectrum()};
  PortOpenResult result = OpenedOrNoAccess(std::move(opened));
  // A live input hears the radio, and so the station's own keying through its monitor.
  if (!result.error) result.port = MuteWhileKeying(std::move(result.port), mute);
  return result;
}

PortOpenResult OpenStationPort(const PortSpec& spec, const std::filesystem::path& keyLogFile,
                               ToneDetectorOptions options, RunningSpectrum* spectrum, KeyingMute mute) {
  return OpenPort(spec, keyLogFile, RealPpdevSystem(), [options, spectrum, mute](const SoundSpec& sound) {
    return OpenSoundPort(sound, options, spectrum, mute);
  });
}

}  // namespace didada
