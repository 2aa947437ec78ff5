/*
 * Reads a keying pattern back into Morse signs and spells them as keyer bytes.
 * WinKeyerPiecesForPattern walks the pattern run by run: marks of one or three units grow a sign,
 * long enough gaps close it, and other marks become key-down pieces. Spell turns a closed sign
 * into one letter or a merged pair, using the table that WinKeyerLetterFor searches. Neighbouring
 * text shares one piece until a key-down parts it.
 */
#include "port/winkeyer_text.hpp"

#include <array>

namespace didada {
namespace {

constexpr char kMerge = 0x1B;

struct LetterRow {
  char letter;
  std::string_view morse;
};

// Letters, digits and the signs every WinKeyer spells the same way.
constexpr std::array kLetters = {
    LetterRow{'A', ".-"},    LetterRow{'B', "-..."},   LetterRow{'C', "-.-."},   LetterRow{'D', "-.."},
    LetterRow{'E', "."},     LetterRow{'F', "..-."},   LetterRow{'G', "--."},    LetterRow{'H', "...."},
    LetterRow{'I', ".."},    LetterRow{'J', ".---"},   LetterRow{'K', "-.-"},    LetterRow{'L', ".-.."},
    LetterRow{'M', "--"},    LetterRow{'N', "-."},     LetterRow{'O', "---"},    LetterRow{'P', ".--."},
    LetterRow{'Q', "--.-"},  LetterRow{'R', ".-."},    LetterRow{'S', "..."},    LetterRow{'T', "-"},
    LetterRow{'U', "..-"},   LetterRow{'V', "...-"},   LetterRow{'W', ".--"},    LetterRow{'X', "-..-"},
    LetterRow{'Y', "-.--"},  LetterRow{'Z', "--.."},   LetterRow{'0', "-----"},  LetterRow{'1', ".----"},
    LetterRow{'2', "..---"}, LetterRow{'3', "...--"},  LetterRow{'4', "....-"},  LetterRow{'5', "....."},
    LetterRow{'6', "-...."}, LetterRow{'7', "--..."},  LetterRow{'8', "---.."},  LetterRow{'9', "----."},
    LetterRow{'/', "-..-."}, LetterRow{'?', "..--.."}, LetterRow{'.', ".-.-.-"}, LetterRow{',', "--..--"},
};

// The sign as one letter, or as two merged; "" when neither spells it.
std::string Spell(const std::string& morse) {
  if (const std::string_view letter = WinKeyerLetterFor(morse); !letter.empty()) return std::string(letter);
  // The first prefix whose rest is also a letter wins, so table order settles the pair: for "---."
  // the row M matches and leaves "-.", which gives 1B, M, N.
  for (const LetterRow& first : kLetters) {
    if (!morse.starts_with(first.morse)) continue;
    if (const std::string_view second = WinKeyerLetterFor(std::string_view(morse).substr(first.morse.size()));
        !second.empty())
      return std::string{kMerge, first.letter, second.front()};
  }
  return {};
}

}  // namespace

std::string_view WinKeyerLetterFor(std::string_view morse) {
  for (const LetterRow& row : kLetters) {
    // The view points into the static table, so it outlives the call; it is one char long, without
    // a terminating zero.
    if (row.morse == morse) return std::string_view(&row.letter, 1);
  }
  return {};
}

std::vector<WinKeyerPiece> WinKeyerPiecesForPattern(std::string_view pattern) {
  std::vector<WinKeyerPiece> pieces;
  const auto addBytes = [&pieces](const std::string& bytes) {
    if (bytes.empty()) return;
    if (pieces.empty() || pieces.back().keyDownUnits > 0) pieces.push_back({});
    pieces.back().bytes += bytes;
  };
  std::string sign;
  // Key-up units since the last element; the sign before them ends at three, a word at seven.
  std::size_t gap = 0;
  bool spaced = true;  // a space already stands for the gap (or nothing has been keyed)
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char state = pattern[i] == '1' ? '1' : '0';
    std::size_t run = 0;
    while (i < pattern.size() && (pattern[i] == '1' ? '1' : '0') == state) ++run, ++i;
    if (state == '0') {
      gap += run;
      if (gap >= 3 && !sign.empty()) {
        addBytes(Spell(sign));
        sign.clear();
        spaced = false;
      }
      // Tested after the sign is flushed, so the space follows its letter: "10111", seven zeros
      // and "1" give "A E".
      if (gap >= 7 && !spaced) {
        addBytes(" ");
        spaced = true;
      }
      continue;
    }
    gap = 0;
    if (run == 1 || run == 3) {
      sign += run == 1 ? '.' : '-';
      continue;
    }
    // A mark of two units, or of four or more, is no element; the open sign goes out first to keep
    // the keying order.
    addBytes(Spell(sign));
    sign.clear();
    pieces.push_back({{}, static_cast<int>(run)});
    spaced = false;
  }
  // A pattern may end without a closing gap, which leaves its last sign still open here.
  addBytes(Spell(sign));
  return pieces;
}

}  // namespace didada
