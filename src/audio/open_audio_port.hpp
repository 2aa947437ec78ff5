#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "audio/keying_mute_port.hpp"
#include "audio/spectrum_tap.hpp"
#include "audio/tone_detector.hpp"
#include "port/open_port.hpp"

namespace didada {

// The --port values of the audio front end:
//   audio             the default sound input (PortAudio)
//   audio:DEVICE      a sound input by PortAudio index or by part of its name ("pulse", "USB")
//   wav:FILE          a WAV recording replayed in real time from the loop's start
// each optionally followed by "+KEYPORT", a port for the keying line ("/dev/parport0",
// "serial:/dev/ttyUSB0", "loopback"…): "audio:USB+serial:/dev/ttyUSB0" decodes the radio's
// audio and keys through the serial adapter. The last "+" before a key port splits.
bool IsAudioPortName(std::string_view portName);

// A --port value split at that "+": the input part, and the key port (empty: none).
struct AudioPortParts {
  std::string_view input;
  std::string_view key;
};
AudioPortParts SplitAudioPortName(std::string_view portName);

// The spectrum of the station's live sound input, for the tuning display: `input` is the input
// part of the --port value ("audio", "audio:USB"), `tap` the port's (it lives as long as the
// port). Null tap when the port has no live sound input.
struct RunningSpectrum {
  std::string input;
  SpectrumTap* tap = nullptr;
};

// Opens one of those; `openKeyPort` opens the part after "+" (the station's OpenPort without a
// key log). As with OpenPort, on failure the port is still usable without access and the
// error names what failed; the key log is the caller's to add. A live sound input that opened
// fills `spectrum` when one is given, and is muted while the station keys as `mute` says.
PortOpenResult OpenAudioPort(std::string_view portName,
                             const std::function<PortOpenResult(std::string_view)>& openKeyPort,
                             ToneDetectorOptions options = {}, RunningSpectrum* spectrum = nullptr,
                             KeyingMute mute = {});

// The station's port opening with the audio values added: OpenPort with the audio front end as
// its first backend, the key port after "+" opened by OpenPort itself, then the key log.
// `options` go to the audio front end (the operator's fixed pitch), `mute` to a live input.
PortOpenResult OpenStationPort(std::string_view portName, const std::filesystem::path& keyLogFile,
                               ToneDetectorOptions options = {}, RunningSpectrum* spectrum = nullptr,
                               KeyingMute mute = {});

}  // namespace didada
