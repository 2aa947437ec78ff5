#pragma once

#include <optional>
#include <string>
#include <vector>

namespace didada {

// A recording source of the desktop's sound server (PulseAudio, or PipeWire through its
// PulseAudio service): a sound card's input, a virtual cable, or a monitor of an output.
struct SoundServerSource {
  std::string name;         // UTF-8, the server's own name: what `audio:NAME` opens
  std::string description;  // UTF-8, as the desktop's sound settings show it
  bool isDefault = false;
  bool isMonitor = false;  // the sound of an output, e.g. a null sink's "….monitor"
};

// The sources in the server's order, read over the client library in at most about a second;
// nullopt when no server answers (none runs, or the session has none). Never starts a server.
std::optional<std::vector<SoundServerSource>> ListSoundServerSources();

// The ALSA device string that records from `source` through the sound server's ALSA plugin.
std::string SoundServerAlsaDevice(const std::string& source);

}  // namespace didada
