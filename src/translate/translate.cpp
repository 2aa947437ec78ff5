#include "translate/translate.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "receive/morse_latin.hpp"
#include "text/cp1251_literal.hpp"
#include "text/replace_all.hpp"
#include "translate/abbreviation_table.hpp"
#include "translate/q_code_table.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// A superset of the three-byte sequences of a text, hashed into 4096 bits. A row whose first
// three bytes are not in it cannot occur in the text, so most of the 378 rows cost one bit test
// instead of a search over a text full of "_" where every "_" starts a candidate match.
class TrigramFilter {
 public:
  explicit TrigramFilter(std::string_view text) { Build(text); }

  void Build(std::string_view text) {
    bits_.fill(0);
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
      const std::uint32_t slot = Slot(text.substr(i, 3));
      bits_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
  }

  bool MayContain(std::string_view key) const {
    if (key.size() < 3) return true;
    const std::uint32_t slot = Slot(key.substr(0, 3));
    return (bits_[slot / 64] >> (slot % 64)) & 1;
  }

 private:
  static std::uint32_t Slot(std::string_view three) {
    const std::uint32_t packed = static_cast<std::uint32_t>(static_cast<unsigned char>(three[0])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(three[1])) << 8 |
                                 static_cast<unsigned char>(three[2]);
    return (packed * 2654435761u) >> 20;  // Knuth's multiplicative hash, top 12 bits
  }

  std::array<std::uint64_t, 64> bits_{};
};

// Gives exactly the result of ReplaceAll over every row in order: a row is skipped only when
// its key cannot be in the text, and the filter is rebuilt whenever a row changes the text.
void ApplyTable(std::string& text, std::span<const ReplacementRow> rows) {
  TrigramFilter filter(text);
  for (const ReplacementRow& row : rows) {
    if (!filter.MayContain(row.search)) continue;
    if (text.find(row.search) == std::string::npos) continue;
    ReplaceAll(text, row.search, row.replacement);
    filter.Build(text);
  }
}

constexpr char kCyrillicQ = "Щ"_w[0];

bool QCodeStartsAt(std::string_view latin, std::size_t pos) {
  for (const ReplacementRow& row : QCodeTable)
    if (latin.substr(pos, row.search.size()) == row.search) return true;
  return false;
}

// Runs of bytes with a Latin Morse twin that hold a Q-code starting at a «Щ» become Latin.
void ReadRussianQCodes(std::string& text) {
  if (text.find(kCyrillicQ) == std::string::npos) return;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!LatinByMorse(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && LatinByMorse(text[i])) ++i;
    const std::string_view run = std::string_view(text).substr(start, i - start);
    const std::string latin = *LatinByMorse(run);
    bool qCode = false;
    for (std::size_t k = 0; k < run.size() && !qCode; ++k) qCode = run[k] == kCyrillicQ && QCodeStartsAt(latin, k);
    if (qCode) text.replace(start, latin.size(), latin);
  }
}

}  // namespace

std::string TranslateReceivedText(std::string_view text, TranslationSwitches switches) {
  std::string result(text);
  if (result.empty()) return result;
  if (switches.qCode && switches.qCodesInRussian) ReadRussianQCodes(result);
  if (switches.qCode) ApplyTable(result, QCodeTable);
  if (switches.abbreviations) ApplyTable(result, AbbreviationTable);
  return result;
}

}  // namespace didada
