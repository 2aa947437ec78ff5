#include "audio/open_audio_port.hpp"

#include <filesystem>
#include <string>

#include "audio/audio_input_port.hpp"
#include "audio/decode_tap_port.hpp"
#include "audio/wav_port.hpp"
#include "port/no_access_port.hpp"
#include "port/ppdev_port.hpp"

namespace didada {

PortOpenResult OpenSoundPort(const SoundSpec& sound, ToneDetectorOptions options, RunningSpectrum* spectrum,
                             KeyingMute mute, SoundDecode decode) {
  if (decode.lookback) options = LookbackDetectorOptions(options, decode.squelchRatio, decode.soft);
  // The tap goes outside the mute: what the loop's receiver would not hear, neither does the
  // decoder.
  const auto tapped = [&](PortOpenResult result, DecodeFeed& feed) {
    if (result.error || !decode.lookback) return result;
    if (spectrum != nullptr) spectrum->feed = &feed;
    result.port = std::make_unique<DecodeTapPort>(std::move(result.port), feed);
    return result;
  };
  if (sound.kind == SoundKind::Recording) {
    // The station makes its decoder only after the port, and by then the detector is far
    // ahead: the port is told now that the envelope will be taken.
    const bool decoderTakesEnvelope = decode.lookback && decode.soft && spectrum != nullptr;
    auto opened = WavPort::Open(std::filesystem::path(sound.name), options,
                                decoderTakesEnvelope ? EnvelopeTaker::Decoder : EnvelopeTaker::None);
    if (!opened) return OpenedOrNoAccess(std::move(opened));
    DecodeFeed& feed = (*opened)->Feed();
    return tapped(OpenedOrNoAccess(std::move(opened)), feed);
  }
  auto opened = AudioInputPort::Open(sound.name, options);
  if (!opened) return OpenedOrNoAccess(std::move(opened));
  if (spectrum != nullptr) *spectrum = RunningSpectrum{sound, &(*opened)->Spectrum()};
  DecodeFeed& feed = (*opened)->Feed();
  PortOpenResult result = OpenedOrNoAccess(std::move(opened));
  // A live input hears the radio, and so the station's own keying through its monitor.
  if (!result.error) result.port = MuteWhileKeying(std::move(result.port), mute);
  return tapped(std::move(result), feed);
}

PortOpenResult OpenStationPort(const PortSpec& chosen, const std::filesystem::path& keyLogFile,
                               ToneDetectorOptions options, RunningSpectrum* spectrum, KeyingMute mute,
                               SoundDecode decode) {
  return OpenPort(chosen, keyLogFile, RealPpdevSystem(), [options, spectrum, mute, decode](const SoundSpec& sound) {
    return OpenSoundPort(sound, options, spectrum, mute, decode);
  });
}

}  // namespace didada
