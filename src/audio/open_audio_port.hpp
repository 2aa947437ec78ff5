#pragma once

#include <filesystem>
#include <string>

#include "audio/keying_mute_port.hpp"
#include "audio/recording_decode.hpp"
#include "audio/spectrum_tap.hpp"
#include "audio/tone_detector.hpp"
#include "loop/decode_feed.hpp"
#include "port/open_port.hpp"
#include "port/port_spec.hpp"

namespace didada {

// The spectrum of the station's live sound input, for the tuning display: `input` is the sound
// it listens to, `tap` the port's (it lives as long as the port). Null tap when the port has no
// live sound input.
struct RunningSpectrum {
  SoundSpec input;
  SpectrumTap* tap = nullptr;
  // The sound port's hand-over to the station's look-back decoder (a live input or a
  // recording decoded so); null otherwise. Lives as long as the port.
  DecodeFeed* feed = nullptr;
};

// Opens the sound part of a --port value: a live input or a WAV recording decoded from its CW
// tone with `options`. As with OpenPort, on failure the port is still usable without access
// and the error names what failed. A live sound input that opened fills `spectrum` when one is
// given, and is muted while the station keys as `mute` says. With `decode.lookback` the
// detector is set for the look-back decoder and the port (a live input or a recording) hands
// its edges to the feed it puts into `spectrum`; a recording's detector then also waits for
// the decoder to take its envelope (with `decode.soft`), also before the decoder attaches.
PortOpenResult OpenSoundPort(const SoundSpec& sound, ToneDetectorOptions options = {},
                             RunningSpectrum* spectrum = nullptr, KeyingMute mute = {},
                             SoundDecode decode = {.lookback = false});

// The station's port opening with the sound inputs added: OpenPort with OpenSoundPort for the
// sound part, then the key log.
PortOpenResult OpenStationPort(const PortSpec& chosen, const std::filesystem::path& keyLogFile,
                               ToneDetectorOptions options = {}, RunningSpectrum* spectrum = nullptr,
                               KeyingMute mute = {}, SoundDecode decode = {.lookback = false});

}  // namespace didada
