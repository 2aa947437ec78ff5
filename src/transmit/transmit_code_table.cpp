#include "transmit/transmit_code_table.hpp"

#include "text/cp1251_literal.hpp"

namespace didada {

using namespace didada::literals;

constexpr std::array<ReplacementRow, 102> TransmitCodeTable = {{
    // Sent as another sign, or dropped without leaving a gap.
    {"Ё"_w, "Е"_w},
    {":", ""},
    {"Ъ"_w, ""},
    {"~", ""},
    {"`", ""},
    {"@", ""},
    {"^", ""},
    {"&", ""},
    {"'", ""},
    // Placeholders first, so that the patterns built below are never read again as digits.
    {"1", "$"},
    {"0", "#"},
    {"$", "10111011101110111000"},
    {"#", "1110111011101110111000"},
    {"<", "10111010101000"},
    {">", "1011101011101000"},
    {"№"_w, "10111010101000"},
    {";", "1011101011101000"},
    {"%", "1110101010111010111000"},
    {"*", "111010111010111000"},
    {"+", "111010111011101000"},
    {"=", "101010111010111000"},
    {"2", "101011101110111000"},
    {"3", "1010101110111000"},
    {"4", "10101010111000"},
    {"5", "101010101000"},
    {"6", "11101010101000"},
    {"7", "1110111010101000"},
    {"8", "111011101110101000"},
    {"9", "11101110111011101000"},
    {".", "10101010101000"},
    {",", "10111010111010111000"},
    {"?", "101011101110101000"},
    {"!", "1110111010101110111000"},
    {"-", "111010101010111000"},
    {"(", "1110101110111010111000"},
    {")", "1110101110111010111000"},
    {"{", "1110101110111010111000"},
    {"}", "1110101110111010111000"},
    {"[", "1110101110111010111000"},
    {"]", "1110101110111010111000"},
    {"\"", "101110101011101000"},
    {"\\", "1110101011101000"},
    {"/", "1110101011101000"},
    {" ", "0000"},
    {"_", "1110101010111000"},
    {"Ч"_w, "1110111011101000"},
    {"Ш"_w, "111011101110111000"},
    {"Э"_w, "10101110101000"},
    {"Ю"_w, "10101110111000"},
    {"Я"_w, "10111010111000"},
    {"А"_w, "10111000"},
    {"Б"_w, "111010101000"},
    {"Ц"_w, "11101011101000"},
    {"Д"_w, "1110101000"},
    {"Е"_w, "1000"},
    {"Ф"_w, "101011101000"},
    {"Г"_w, "111011101000"},
    {"Х"_w, "1010101000"},
    {"И"_w, "101000"},
    {"Й"_w, "1011101110111000"},
    {"К"_w, "111010111000"},
    {"Л"_w, "101110101000"},
    {"М"_w, "1110111000"},
    {"Н"_w, "11101000"},
    {"О"_w, "11101110111000"},
    {"П"_w, "10111011101000"},
    {"Щ"_w, "1110111010111000"},
    {"Р"_w, "1011101000"},
    {"С"_w, "10101000"},
    {"Т"_w, "111000"},
    {"У"_w, "1010111000"},
    {"Ж"_w, "101010111000"},
    {"В"_w, "101110111000"},
    {"Ь"_w, "11101010111000"},
    {"Ы"_w, "1110101110111000"},
    {"З"_w, "11101110101000"},
    {"A", "10111000"},
    {"B", "111010101000"},
    {"C", "11101011101000"},
    {"D", "1110101000"},
    {"E", "1000"},
    {"F", "101011101000"},
    {"G", "111011101000"},
    {"H", "1010101000"},
    {"I", "101000"},
    {"J", "1011101110111000"},
    {"K", "111010111000"},
    {"L", "101110101000"},
    {"M", "1110111000"},
    {"N", "11101000"},
    {"O", "11101110111000"},
    {"P", "10111011101000"},
    {"Q", "1110111010111000"},
    {"R", "1011101000"},
    {"S", "10101000"},
    {"T", "111000"},
    {"U", "1010111000"},
    {"V", "101010111000"},
    {"W", "101110111000"},
    {"X", "11101010111000"},
    {"Y", "1110101110111000"},
    {"Z", "11101110101000"},
}};

std::string MakeKeyPatternRowByRow(std::string_view text) {
  std::string pattern(text);
  for (const ReplacementRow& row : TransmitCodeTable) ReplaceAll(pattern, row.search, row.replacement);
  return pattern;
}

namespace {

constexpr bool IsPattern(std::string_view text) { return text.find_first_not_of("01") == std::string_view::npos; }

// Every row searches for exactly one byte, so no match can span two bytes of the text: the rows
// turn each byte into its own pattern, and the pattern of a text is the patterns of its bytes in
// order. A replacement is a pattern (or nothing), or one byte that a later row turns into one
// (the digit placeholders, Ё → Е); and no byte has two rows, the later of which would be dead.
// A table that breaks this does not compile.
constexpr bool CheckTable() {
  for (std::size_t i = 0; i < TransmitCodeTable.size(); ++i) {
    const ReplacementRow& row = TransmitCodeTable[i];
    if (row.search.size() != 1) throw "a row searches for more than one byte";
    bool handledLater = false;
    for (std::size_t j = i + 1; j < TransmitCodeTable.size(); ++j) {
      if (TransmitCodeTable[j].search == row.search) throw "a byte has two rows";
      if (TransmitCodeTable[j].search == row.replacement) handledLater = true;
    }
    if (!IsPattern(row.replacement) && !(row.replacement.size() == 1 && handledLater)) {
      throw "a replacement is neither a pattern nor a byte a later row replaces";
    }
  }
  return true;
}
static_assert(CheckTable());

// Each byte's pattern, worked out once by the rows themselves.
const std::array<std::string, 256>& BytePatterns() {
  static const std::array<std::string, 256> patterns = [] {
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) table[b] = MakeKeyPatternRowByRow(std::string(1, static_cast<char>(b)));
    return table;
  }();
  return patterns;
}

}  // namespace

std::string MakeKeyPattern(std::string_view text) {
  const std::array<std::string, 256>& patterns = BytePatterns();
  std::size_t size = 0;
  for (char c : text) size += patterns[static_cast<unsigned char>(c)].size();
  std::string pattern;
  pattern.reserve(size);
  for (char c : text) pattern += patterns[static_cast<unsigned char>(c)];
  return pattern;
}

}  // namespace didada
