/*
 * Pins the transmit code table row by row, then checks the key patterns built from it, strings in
 * which "1" is a unit with the key down and "0" a unit of silence. PatternOfSign derives the
 * expected pattern from chart notation without consulting the table, while IsSignPattern judges
 * only the shape, which is what lets the sweeps over the rows and over all 256 bytes do without
 * expected values. Row order is part of what is tested, because some rows produce characters that
 * later rows pick up. MakeKeyPattern is finally held to the result of running the rows over whole
 * texts.
 */
#include "transmit/transmit_code_table.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "support/cp1251_literals.hpp"
#include "text/upper_case.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;

// Dots and dashes as written on a Morse chart → the pattern the table must hold.
std::string PatternOfSign(std::string_view sign) {
  // The separating "0" goes in before each element except the first, so ".-" grows from "1" to
  // "10111" and leaves as "10111000". Anything other than '.' counts as a dash.
  std::string pattern;
  for (char element : sign) {
    if (!pattern.empty()) pattern += '0';
    pattern += element == '.' ? "1" : "111";
  }
  return pattern + "000";
}

// Elements "1" (dot) or "111" (dash), one "0" between them, "000" at the end.
bool IsSignPattern(std::string_view pattern) {
  // The shortest sign is a lone dot, "1000", hence the minimum of four; a bare "000" is refused.
  // With the tail cut off, the scan meets only elements and the gaps between them.
  if (pattern.size() < 4 || !pattern.ends_with("000")) return false;
  pattern.remove_suffix(3);
  std::size_t i = 0;
  for (;;) {
    // Each pass measures one run of ones, then needs either the end or a single "0" with more
    // behind it. "10111" has runs of 1 and 3 and passes; "1011" fails on its run of 2, "1001" on
    // an empty second run, and "10" on a gap that nothing follows.
    std::size_t element = 0;
    for (; i < pattern.size() && pattern[i] == '1'; ++i) ++element;
    if (element != 1 && element != 3) return false;
    if (i == pattern.size()) return true;
    if (pattern[i] != '0' || ++i == pattern.size()) return false;
  }
}

TEST(TransmitCodeTable, RowsInOrderWithTheirSigns) {
  struct Row {
    const char* search;  // UTF-8
    const char* value;   // dots and dashes when isSign, else the replacement itself
    bool isSign;
  };
  // The digits must leave the text before any sign is written, since patterns themselves consist
  // of "1" and "0". Rows 10 and 11 turn them into "$" and "#", and rows 12 and 13 turn those into
  // signs; a sign row placed earlier would have its own units replaced as if they were typed
  // digits.
  const Row expected[] = {
      {"Ё", "Е", false},      {":", "", false},       {"Ъ", "", false},      {"~", "", false},
      {"`", "", false},       {"@", "", false},       {"^", "", false},      {"&", "", false},
      {"'", "", false},       {"1", "$", false},      {"0", "#", false},     {"$", ".----", true},
      {"#", "-----", true},   {"<", ".-...", true},   {">", ".-.-.", true},  {"№", ".-...", true},
      {";", ".-.-.", true},   {"%", "-...-.-", true}, {"*", "-.-.-", true},  {"+", "-.--.", true},
      {"=", "...-.-", true},  {"2", "..---", true},   {"3", "...--", true},  {"4", "....-", true},
      {"5", ".....", true},   {"6", "-....", true},   {"7", "--...", true},  {"8", "---..", true},
      {"9", "----.", true},   {".", "......", true},  {",", ".-.-.-", true}, {"?", "..--..", true},
      {"!", "--..--", true},  {"-", "-....-", true},  {"(", "-.--.-", true}, {")", "-.--.-", true},
      {"{", "-.--.-", true},  {"}", "-.--.-", true},  {"[", "-.--.-", true}, {"]", "-.--.-", true},
      {"\"", ".-..-.", true}, {"\\", "-..-.", true},  {"/", "-..-.", true},  {" ", "0000", false},
      {"_", "-...-", true},   {"Ч", "---.", true},    {"Ш", "----", true},   {"Э", "..-..", true},
      {"Ю", "..--", true},    {"Я", ".-.-", true},    {"А", ".-", true},     {"Б", "-...", true},
      {"Ц", "-.-.", true},    {"Д", "-..", true},     {"Е", ".", true},      {"Ф", "..-.", true},
      {"Г", "--.", true},     {"Х", "....", true},    {"И", "..", true},     {"Й", ".---", true},
      {"К", "-.-", true},     {"Л", ".-..", true},    {"М", "--", true},     {"Н", "-.", true},
      {"О", "---", true},     {"П", ".--.", true},    {"Щ", "--.-", true},   {"Р", ".-.", true},
      {"С", "...", true},     {"Т", "-", true},       {"У", "..-", true},    {"Ж", "...-", true},
      {"В", ".--", true},     {"Ь", "-..-", true},    {"Ы", "-.--", true},   {"З", "--..", true},
      {"A", ".-", true},      {"B", "-...", true},    {"C", "-.-.", true},   {"D", "-..", true},
      {"E", ".", true},       {"F", "..-.", true},    {"G", "--.", true},    {"H", "....", true},
      {"I", "..", true},      {"J", ".---", true},    {"K", "-.-", true},    {"L", ".-..", true},
      {"M", "--", true},      {"N", "-.", true},      {"O", "---", true},    {"P", ".--.", true},
      {"Q", "--.-", true},    {"R", ".-.", true},     {"S", "...", true},    {"T", "-", true},
      {"U", "..-", true},     {"V", "...-", true},    {"W", ".--", true},    {"X", "-..-", true},
      {"Y", "-.--", true},    {"Z", "--..", true},
  };
  static_assert(std::size(expected) == 102);
  // This has to stop the test, not just record a failure: the loop indexes expected by the table's
  // size and would run past its end if the table were longer.
  ASSERT_EQ(TransmitCodeTable.size(), 102u);
  for (std::size_t i = 0; i < TransmitCodeTable.size(); ++i) {
    const ReplacementRow& row = TransmitCodeTable[i];
    const Row& want = expected[i];
    EXPECT_EQ(U(row.search), want.search) << "row " << i + 1;
    const std::string replacement = want.isSign ? PatternOfSign(want.value) : W(want.value);
    EXPECT_EQ(row.replacement, replacement) << "row " << i + 1 << " " << want.search;
  }
}

TEST(TransmitCodeTable, EverySignRowHasAWellFormedPattern) {
  for (std::size_t i = 0; i < TransmitCodeTable.size(); ++i) {
    const ReplacementRow& row = TransmitCodeTable[i];
    EXPECT_EQ(row.search.size(), 1u) << "row " << i + 1;
    // Row 1 swaps Ё for Е, rows 2 to 9 drop their character, and rows 10 and 11 write
    // placeholders. The space is exempt as well, because "0000" contains no element.
    const bool placeholderOrDropped = i < 11;
    if (placeholderOrDropped || row.search == " ") continue;
    EXPECT_TRUE(IsSignPattern(row.replacement)) << "row " << i + 1 << ": " << row.replacement;
  }
}

TEST(MakeKeyPattern, Texts) {
  const std::string digit1 = "10111011101110111000";
  const std::string digit0 = "1110111011101110111000";
  struct Case {
    const char* text;  // UTF-8, given to the typing line's upper-casing first
    std::string pattern;
  };
  // Seven silent units part two words: in "CQ DE" the Q closes with its own "000" and the space
  // adds "0000".
  const Case cases[] = {
      {"мир", "11101110001010001011101000"},
      {"CQ DE", "111010111010001110111010111000000011101010001000"},
      {"10", digit1 + digit0},
      {"$#", digit1 + digit0},  // the placeholders typed by the operator are the digits
      {"01$", digit0 + digit1 + digit1},
      {"Ёж", "1000101010111000"},  // sent as ЕЖ
      {":", ""},
      {"А:Б", "10111000111010101000"},  // dropped without a gap
      {"Ъ~`@^&'", ""},
      {"|", "|"},  // no row: one unit of silence
      {"  ", "00000000"},
      {"", ""},
      {"аa", "1011100010111000"},  // Cyrillic А and Latin A share a sign
      {"5.",
       "101010101000"
       "10101010101000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeKeyPattern(UpperCaseTypingText(W(c.text))), c.pattern) << c.text;
  }
}

// Whatever byte is sent, the result is a sign, a word gap, nothing, or the byte itself: no row
// may damage a pattern built by an earlier one.
TEST(MakeKeyPattern, EveryByteGivesASignOrStaysAsItIs) {
  for (int value = 0; value < 256; ++value) {
    // The count constructor makes byte 0 a string of length one too, not an empty string.
    const std::string byte(1, static_cast<char>(value));
    const std::string pattern = MakeKeyPattern(byte);
    const bool ok = pattern.empty() || pattern == "0000" || pattern == byte || IsSignPattern(pattern);
    EXPECT_TRUE(ok) << "byte " << value << " → " << pattern;
  }
}

TEST(MakeKeyPattern, EqualsTheRowsRunOverTheWholeText) {
  // The fixed seed repeats the same texts on each run with the same standard library, so the index
  // printed on failure is enough to find the text again.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 64);
  const std::string typical = testing::W("CQ CQ DE RA3AAA 599 ЁЖ:Б №5 $# 10 (73) \"OK\"");
  EXPECT_EQ(MakeKeyPattern(typical), MakeKeyPatternRowByRow(typical));
  for (int i = 0; i < 2000; ++i) {
    std::string text(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    ASSERT_EQ(MakeKeyPattern(text), MakeKeyPatternRowByRow(text)) << i;
  }
}

}  // namespace
}  // namespace didada
