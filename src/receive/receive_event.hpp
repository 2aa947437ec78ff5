#pragma once

#include <cstdint>
#include <string_view>

namespace didada {

// What the receiver reports: the four sign pieces, and the word gap that ends a received text.
enum class ReceiveEvent : std::uint8_t {
  Dot,         // a short mark ended: "#"
  Dash,        // a long mark ended: "$"
  ElementGap,  // a short space ended: "" (nothing is added, the line is still decoded)
  LetterGap,   // a long space ended, or a space reached the letter-gap threshold: "__"
  WordGap,     // a space reached the word-gap threshold: the line is handed over and cleared
};

// The sign piece an event appends to the receive line; WordGap is not a piece and gives "".
std::string_view PieceText(ReceiveEvent event);

}  // namespace didada
