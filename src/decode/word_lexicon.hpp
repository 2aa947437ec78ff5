#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace didada {

// One word operators key again and again (an amateur abbreviation or a Q-code of the station's
// own tables), as the runs a keyer makes of it: marks and the gaps between them, in units.
struct LexiconWord {
  struct Run {
    std::uint8_t units = 0;  // 1 or 3 for a mark; 1 (element), 3 (letter) for a gap
    bool mark = false;
  };
  std::vector<Run> runs;           // a mark first and last
  std::vector<std::string> signs;  // its signs' elements ("#" dot, "$" dash), in order
  int units = 0;                   // the runs' whole length
  std::string code;                // the signs joined by "|" ("$##|#" for DE), for EditDistance
};

// The edit distance between two codes as LexiconWord::code writes them (an element or a letter
// boundary inserted, left out or changed counts one), or `most` + 1 once it is over `most`.
int EditDistance(std::string_view a, std::string_view b, int most);

// Every single-word key of the abbreviation and Q-code tables, keyed as the station keys it,
// in the tables' order; built once. A word keyed as the same runs as an earlier one is left out.
std::span<const LexiconWord> WordLexicon();

}  // namespace didada
