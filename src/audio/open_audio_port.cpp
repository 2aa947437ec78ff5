#include "audio/open_audio_port.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "audio/audio_input_port.hpp"
#include "audio/split_port.hpp"
#include "audio/wav_port.hpp"
#include "port/no_access_port.hpp"
#include "port/ppdev_port.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kAudio = "audio";
constexpr std::string_view kAudioPrefix = "audio:";
constexpr std::string_view kWavPrefix = "wav:";
// What may follow "+": the beginnings of the key ports' --port values.
constexpr std::string_view kKeyPortStarts[] = {"/dev/", "serial:", "loopback", "replay:"};

}  // namespace

AudioPortParts SplitAudioPortName(std::string_view portName) {
  for (std::size_t plus = portName.rfind('+'); plus != std::string_view::npos;
       plus = plus == 0 ? std::string_view::npos : portName.rfind('+', plus - 1)) {
    const std::string_view after = portName.substr(plus + 1);
    for (const std::string_view start : kKeyPortStarts) {
      if (after.starts_with(start)) return {portName.substr(0, plus), after};
    }
  }
  return {portName, {}};
}

bool IsAudioPortName(std::string_view portName) {
  const std::string_view input = SplitAudioPortName(portName).input;
  return input == kAudio || input.starts_with(kAudioPrefix) || input.starts_with(kWavPrefix);
}

PortOpenResult OpenAudioPort(std::string_view portName,
                             const std::function<PortOpenResult(std::string_view)>& openKeyPort,
                             ToneDetectorOptions options, RunningSpectrum* spectrum, KeyingMute mute) {
  const AudioPortParts name = SplitAudioPortName(portName);
  PortOpenResult result;
  if (name.input.starts_with(kWavPrefix)) {
    const std::string_view file = name.input.substr(kWavPrefix.size());
    if (file.empty()) {
      result.port = std::make_unique<NoAccessPort>();
      result.error = PortError{
          std::string(name.input), std::string("не указан файл: нужно wav:ФАЙЛ"_w), {}, PortErrorKind::PortOptions};
    } else {
      TakeOpened(WavPort::Open(std::filesystem::path(std::string(file)), options), result);
    }
  } else {
    const std::string_view device =
        name.input.starts_with(kAudioPrefix) ? name.input.substr(kAudioPrefix.size()) : std::string_view{};
    auto opened = AudioInputPort::Open(device, options);
    if (auto* port = std::get_if<std::unique_ptr<AudioInputPort>>(&opened); port != nullptr && spectrum != nullptr) {
      *spectrum = RunningSpectrum{std::string(name.input), &(*port)->Spectrum()};
    }
    TakeOpened(std::move(opened), result);
    // A live input hears the radio, and so the station's own keying through its monitor.
    if (!result.error) result.port = MuteWhileKeying(std::move(result.port), mute);
  }
  if (name.key.empty()) return result;

  PortOpenResult key = openKeyPort(name.key);
  result.port = std::make_unique<SplitPort>(std::move(result.port), std::move(key.port));
  if (key.error) {
    if (result.error) {
      result.error->detail += "\n" + PortErrorMessage(*key.error);
    } else {
      result.error = std::move(key.error);
    }
  }
  return result;
}

PortOpenResult OpenStationPort(std::string_view portName, const std::filesystem::path& keyLogFile,
                               ToneDetectorOptions options, RunningSpectrum* spectrum, KeyingMute mute) {
  const PortBackend audio = [options, spectrum, mute](std::string_view name) -> std::optional<PortOpenResult> {
    if (!IsAudioPortName(name)) return std::nullopt;
    return OpenAudioPort(
        name, [](std::string_view key) { return OpenPort(key, {}); }, options, spectrum, mute);
  };
  return OpenPort(portName, keyLogFile, RealPpdevSystem(), audio);
}

}  // namespace didada
