#pragma once

#include <string>

namespace didada {

// Why the rig cannot be had as asked: one line in the station's words, Windows-1251.
struct RigError {
  std::string text;
};

}  // namespace didada
