#pragma once

#include <string>

namespace didada {

// Why a sound device or stream could not be had: the station's words, Windows-1251, with the
// sound system's own text after them where it gave one.
struct SoundError {
  std::string reason;
};

}  // namespace didada
