#pragma once

#include <string>
#include <vector>

#include "audio/sound_error.hpp"
#include "base/result.hpp"

namespace didada {

// A sound input: `audio:NAME` (or, for a PortAudio device, `audio:INDEX`) opens it.
struct AudioInputChoice {
  int index = 0;     // PortAudio's device index; -1 for a source of the sound server
  std::string name;  // UTF-8, as the sound system gives it
  bool isDefault = false;
  std::string description = {};  // UTF-8; a server source's description, else empty
};

// Every PortAudio device with input channels (the ALSA devices and, when there is one, the
// sound server's ALSA plugin) in PortAudio's order, then the sound server's own sources by name.
// Nothing is opened: PortAudio is initialised only to read its device list. Without a sound
// system, or with no input in it, the error says why.
Result<std::vector<AudioInputChoice>, SoundError> ListAudioInputs();

}  // namespace didada
