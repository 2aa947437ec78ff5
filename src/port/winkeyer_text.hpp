#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace didada {

// What a KeyPattern becomes for a WinKeyer: host bytes for its buffer, or a key-down the
// keyer cannot spell (a tune), in units.
struct WinKeyerPiece {
  std::string bytes;
  int keyDownUnits = 0;  // > 0: hold the key down this long instead
  bool operator==(const WinKeyerPiece&) const = default;
};

// The WinKeyer's ASCII for a sign given as dots and dashes ("-.-."), "" when it has none.
std::string_view WinKeyerLetterFor(std::string_view morse);

// A KeyPattern ("1" key down, "0" key up a unit each) read back as signs and spelled for the
// keyer's buffer: each sign by the letter that has its elements, or two letters merged
// (command 1B) for a sign no single letter has (Russian Ч, Ш, Э, Ю, Я, the prosigns); a gap of
// seven units or more is a space. The keyer then keys exactly the signs the station would.
// Elements neither dots nor dashes of the station's lengths are a key-down.
std::vector<WinKeyerPiece> WinKeyerPiecesForPattern(std::string_view pattern);

}  // namespace didada
