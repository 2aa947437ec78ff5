/*
 * Decodes received Morse signs into text from one ordered table, in two ways that have to agree.
 * DecodeSigns rewrites a whole text by applying the rows one after another, while FindSign looks
 * up a single sign through an index keyed by its elements. The two indexes, one per language, are
 * built from the table at compile time, and the build refuses tables that would break the lookup.
 * Each language sees the common rows plus its own letter block.
 */
#include "receive/sign_table.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "text/cp1251_literal.hpp"

namespace didada {

using namespace didada::literals;

// The header's extern declaration gives this array external linkage, which a constexpr variable
// would otherwise not have. Rows are addressed by position, so adding or moving one also means
// adjusting the block sizes below and the offsets 31 and 57 in morse_latin.cpp.
constexpr std::array<ReplacementRow, 83> ReceiveSignTable = {{
    // Common block, whatever the language.
    {"_$$$$$_", "0"},
    {"_#$$$$_", "1"},
    {"_##$$$_", "2"},
    {"_###$$_", "3"},
    {"_####$_", "4"},
    {"_#####_", "5"},
    {"_$####_", "6"},
    {"_$$###_", "7"},
    {"_$$$##_", "8"},
    {"_$$$$#_", "9"},
    {"_######_", "."},
    {"_#$#$#$_", ","},
    {"_##$$##_", "?"},
    {"_$$##$$_", "!"},
    {"_$####$_", "-"},
    {"_$#$$#$_", "("},
    {"_#$##$#_", "\""},
    {"_$##$#_", "/"},
    {"_$###$_", " "},
    {"_########_", "Eror"},
    {"_$$$#_", "Ч"_w},
    {"_$$$$_", "Ш"_w},
    {"_##$##_", "Э"_w},
    {"_##$$_", "Ю"_w},
    {"_#$#$_", "Я"_w},
    {"_#$###_", "_Ждите_"_w},
    {"_#$#$#_", "_Конец_передачи_"_w},
    {"_$###$#$_", "_Полудуплекс_"_w},
    {"_$#$#$_", "_Начало_передачи_"_w},
    {"_$#$$#_", "_Слушаю_только_своего_корреспондента_"_w},
    {"_###$#$_", "_Полное_окончание_обмена_"_w},
    // English letters.
    {"_#$_", "A"},
    {"_$###_", "B"},
    {"_$#$#_", "C"},
    {"_$##_", "D"},
    {"_#_", "E"},
    {"_##$#_", "F"},
    {"_$$#_", "G"},
    {"_####_", "H"},
    {"_##_", "I"},
    {"_#$$$_", "J"},
    {"_$#$_", "K"},
    {"_#$##_", "L"},
    {"_$$_", "M"},
    {"_$#_", "N"},
    {"_$$$_", "O"},
    {"_#$$#_", "P"},
    {"_$$#$_", "Q"},
    {"_#$#_", "R"},
    {"_###_", "S"},
    {"_$_", "T"},
    {"_##$_", "U"},
    {"_###$_", "V"},
    {"_#$$_", "W"},
    {"_$##$_", "X"},
    {"_$#$$_", "Y"},
    {"_$$##_", "Z"},
    // Russian letters.
    {"_#$_", "А"_w},
    {"_$###_", "Б"_w},
    {"_$#$#_", "Ц"_w},
    {"_$##_", "Д"_w},
    {"_#_", "Е"_w},
    {"_##$#_", "Ф"_w},
    {"_$$#_", "Г"_w},
    {"_####_", "Х"_w},
    {"_##_", "И"_w},
    {"_#$$$_", "Й"_w},
    {"_$#$_", "К"_w},
    {"_#$##_", "Л"_w},
    {"_$$_", "М"_w},
    {"_$#_", "Н"_w},
    {"_$$$_", "О"_w},
    {"_#$$#_", "П"_w},
    {"_$$#$_", "Щ"_w},
    {"_#$#_", "Р"_w},
    {"_###_", "С"_w},
    {"_$_", "Т"_w},
    {"_##$_", "У"_w},
    {"_###$_", "Ж"_w},
    {"_#$$_", "В"_w},
    {"_$##$_", "Ь"_w},
    {"_$#$$_", "Ы"_w},
    {"_$$##_", "З"_w},
}};

namespace {

constexpr std::size_t kCommonRows = 31;
constexpr std::size_t kLetterRows = 26;
constexpr std::size_t kMaxElements = 8;

constexpr std::span<const ReplacementRow> LetterBlock(LanguageMode mode) {
  // Any mode other than English selects the Russian block; BuildIndex and FindSign make the same
  // choice.
  const std::size_t first = mode == LanguageMode::English ? kCommonRows : kCommonRows + kLetterRows;
  return std::span(ReceiveSignTable).subspan(first, kLetterRows);
}

// A sign of n elements is the key 2^n + (dashes as bits, first element highest): every sign of
// one to eight elements has its own key below 512.
constexpr int kNoKey = -1;
constexpr std::size_t kKeys = std::size_t{1} << (kMaxElements + 1);

// The leading 1 keeps signs of different length apart: "#" gives 2, "##" gives 4 and "#$" goes 1,
// 2, 5. Eight dashes give 511, the last slot of the index.
constexpr int SignKey(std::string_view elements) {
  if (elements.empty() || elements.size() > kMaxElements) return kNoKey;
  int key = 1;
  for (const char c : elements) {
    if (c != '#' && c != '$') return kNoKey;
    key = key * 2 + (c == '$' ? 1 : 0);
  }
  return key;
}

constexpr bool HoldsElement(std::string_view text) { return text.find_first_of("#$") != std::string_view::npos; }

// For each mode, the row index + 1 of every known sign (0 = no row). Building it also checks the
// table: a malformed search text, a sign twice in one mode, differing letter blocks or a
// replacement holding an element stop the compilation.
using SignIndex = std::array<std::uint8_t, kKeys>;

constexpr SignIndex BuildIndex(LanguageMode mode) {
  SignIndex index{};
  const auto add = [&](std::size_t row) {
    const std::string_view search = ReceiveSignTable[row].search;
    // The size test comes first because it keeps front() off an empty text and size() - 2 from
    // wrapping below zero.
    if (search.size() < 3 || search.front() != '_' || search.back() != '_') throw "search text is not framed";
    const int key = SignKey(search.substr(1, search.size() - 2));
    if (key == kNoKey) throw "search text is not a sign of one to eight elements";
    if (index[static_cast<std::size_t>(key)] != 0) throw "sign appears twice in one language";
    // An element in a replacement could complete a match for a later row in DecodeSigns, and
    // FindSign, which looks at one sign alone, would then give a different answer.
    if (HoldsElement(ReceiveSignTable[row].replacement)) throw "replacement holds a dot or a dash";
    index[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(row + 1);
  };
  for (std::size_t row = 0; row < kCommonRows; ++row) add(row);
  const std::size_t first = mode == LanguageMode::English ? kCommonRows : kCommonRows + kLetterRows;
  for (std::size_t row = first; row < first + kLetterRows; ++row) add(row);
  for (std::size_t i = 0; i < kLetterRows; ++i) {
    if (ReceiveSignTable[kCommonRows + i].search != ReceiveSignTable[kCommonRows + kLetterRows + i].search) {
      throw "the letter blocks differ in their search texts";
    }
  }
  return index;
}

constexpr SignIndex kRussianIndex = BuildIndex(LanguageMode::Russian);
constexpr SignIndex kEnglishIndex = BuildIndex(LanguageMode::English);

}  // namespace

// Row order decides, not position in the text, when two signs share an underscore. In English
// "_#_$_" becomes "E$_": the E row comes before T and uses up the middle underscore, so "_$_" is
// no longer there to match.
std::string DecodeSigns(std::string_view text, LanguageMode mode) {
  std::string result(text);
  for (const ReplacementRow& row : std::span(ReceiveSignTable).first(kCommonRows)) {
    ReplaceAll(result, row.search, row.replacement);
  }
  for (const ReplacementRow& row : LetterBlock(mode)) ReplaceAll(result, row.search, row.replacement);
  return result;
}

std::optional<std::string_view> FindSign(std::string_view elements, LanguageMode mode) {
  const int key = SignKey(elements);
  if (key == kNoKey) return std::nullopt;
  const SignIndex& index = mode == LanguageMode::English ? kEnglishIndex : kRussianIndex;
  const std::uint8_t row = index[static_cast<std::size_t>(key)];
  if (row == 0) return std::nullopt;
  // The index holds row + 1 so that 0 can mean no row. For "#$" the key is 5: the English index
  // holds 32 and leads to row 31, the Russian one holds 58 and leads to row 57.
  return ReceiveSignTable[row - 1u].replacement;
}

}  // namespace didada
