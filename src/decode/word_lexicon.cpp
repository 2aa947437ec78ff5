#include "decode/word_lexicon.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "translate/abbreviation_table.hpp"
#include "translate/q_code_table.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

// A key of the abbreviation table is one word framed by "_" ("_AGN_"); one of two words frames
// each ("_AT__FIRST_") and is left out: the decoder rescores a word at a time.
std::string_view SingleWord(std::string_view key) {
  if (key.size() < 3 || key.front() != '_' || key.back() != '_') return {};
  const std::string_view word = key.substr(1, key.size() - 2);
  return word.find('_') == std::string_view::npos ? word : std::string_view{};
}

// The runs of `word` as MakeKeyPattern keys it ("1" a unit key down); false for a word with a
// byte no sign stands for (keyed as silence) or with a gap the signs themselves do not make.
bool Runs(std::string_view word, LexiconWord& out) {
  std::string pattern = MakeKeyPattern(word);
  while (!pattern.empty() && pattern.back() == '0') pattern.pop_back();
  if (pattern.empty() || pattern.front() != '1') return false;
  std::string sign;
  for (std::size_t i = 0; i < pattern.size();) {
    std::size_t j = i;
    while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
    const auto units = static_cast<std::uint8_t>(j - i);
    const bool mark = pattern[i] == '1';
    if (units != 1 && units != 3) return false;
    out.runs.push_back({units, mark});
    out.units += units;
    if (mark) {
      sign.push_back(units == 1 ? '#' : '$');
    } else if (units == 3) {
      out.signs.push_back(sign);
      sign.clear();
    }
    i = j;
  }
  out.signs.push_back(sign);
  for (const std::string& each : out.signs) out.code += (out.code.empty() ? "" : "|") + each;
  return true;
}

std::vector<LexiconWord> Build() {
  std::vector<LexiconWord> words;
  const auto add = [&](std::string_view word) {
    if (word.empty()) return;
    LexiconWord entry;
    if (!Runs(word, entry)) return;
    const bool known =
        std::any_of(words.begin(), words.end(), [&](const LexiconWord& w) { return w.signs == entry.signs; });
    if (!known) words.push_back(std::move(entry));
  };
  for (const ReplacementRow& row : AbbreviationTable) add(SingleWord(row.search));
  for (const ReplacementRow& row : QCodeTable) add(row.search);
  return words;
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b, int most) {
  if (std::abs(static_cast<int>(a.size()) - static_cast<int>(b.size())) > most) return most + 1;
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    int least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      least = std::min(least, row[j]);
    }
    if (least > most) return most + 1;
  }
  return std::min(row[b.size()], most + 1);
}

std::span<const LexiconWord> WordLexicon() {
  static const std::vector<LexiconWord> words = Build();
  return words;
}

}  // namespace didada
