/*
 * Changes a copy byte by byte, keeping its length.
 */
#include "text/upper_case.hpp"

namespace didada {

std::string UpperCaseTypingText(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 0x61 && b <= 0x7A) || b >= 0xE0) {
      ch = static_cast<char>(b & 0xDF);
    } else if (b == 0xB8) {
      // Clearing bit 5 here would give 0x98, not Ё.
      ch = static_cast<char>(0xA8);
    }
  }
  return out;
}

}  // namespace didada
