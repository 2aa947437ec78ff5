#pragma once

#include <string>
#include <vector>

namespace didada {

// A sound input as PortAudio lists it: `audio:NAME` (or `audio:INDEX`) opens it.
struct AudioInputChoice {
  int index = 0;
  std::string name;  // UTF-8, as the sound system gives it
  bool isDefault = false;
};

// Every device with input channels, in PortAudio's order. Nothing is opened: PortAudio is
// initialised only to read its device list. Empty without a sound system; then `error`
// (Windows-1251), when given, says why.
std::vector<AudioInputChoice> ListAudioInputs(std::string* error = nullptr);

}  // namespace didada
