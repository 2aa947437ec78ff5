#include "log/transliterate.hpp"

#include <array>

#include "text/cp1251_table.hpp"

namespace didada {
namespace {

// Upper-case Latin for U+0410..U+042F (А..Я) in order; the lower-case letters follow them.
constexpr std::array<std::string_view, 32> kRussian = {
    "A", "B", "V", "G", "D", "E",  "ZH", "Z",  "I",  "I",    "K",  "L", "M", "N", "O",  "P",
    "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "IE", "Y", "",  "E", "IU", "IA",
};

struct OtherLetter {
  char32_t upper;
  std::string_view latin;
};

// Ё and the letters of Ukrainian and Belarusian the Russian alphabet has not.
constexpr std::array<OtherLetter, 6> kOthers = {{
    {0x0401, "E"},   // Ё
    {0x0404, "IE"},  // Є
    {0x0406, "I"},   // І
    {0x0407, "I"},   // Ї
    {0x040E, "U"},   // Ў
    {0x0490, "G"},   // Ґ
}};

// The Latin of a Cyrillic letter, upper-case, and whether the letter was lower-case; empty
// latin with found = false for anything else.
struct Latin {
  std::string_view text;
  bool found = false;
  bool lower = false;
};

Latin LatinOf(char32_t c) {
  if (c >= 0x0410 && c <= 0x042F) return {kRussian[c - 0x0410], true, false};
  if (c >= 0x0430 && c <= 0x044F) return {kRussian[c - 0x0430], true, true};
  for (const OtherLetter& other : kOthers) {
    if (c == other.upper) return {other.latin, true, false};
    if (c == other.upper + 0x50) return {other.latin, true, true};  // ё є і ї ў
    if (other.upper == 0x0490 && c == 0x0491) return {other.latin, true, true};
  }
  return {};
}

// ASCII only, whatever the locale.
bool IsAsciiLower(char32_t c) { return c >= 'a' && c <= 'z'; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsLowerAt(std::string_view utf8, std::size_t pos) {
  if (pos >= utf8.size()) return false;
  const cp1251::Utf8Char next = cp1251::DecodeUtf8At(utf8, pos);
  if (next.code < 0x80) return IsAsciiLower(next.code);
  return LatinOf(next.code).lower;
}

}  // namespace

std::string TransliterateToAscii(std::string_view utf8) {
  std::string ascii;
  ascii.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const cp1251::Utf8Char c = cp1251::DecodeUtf8At(utf8, i);
    i += c.length;
    if (c.code >= 0x20 && c.code < 0x7F) {
      ascii.push_back(static_cast<char>(c.code));
      continue;
    }
    const Latin latin = LatinOf(c.code);
    if (!latin.found) {
      ascii.push_back('?');
      continue;
    }
    // Ж in "Жора" is "Zh", in "ЖОРА" "ZH": an upper-case letter before a lower-case one
    // starts a word written in lower case.
    const bool titleCase = !latin.lower && IsLowerAt(utf8, i);
    for (std::size_t k = 0; k < latin.text.size(); ++k) {
      const char letter = latin.text[k];
      const bool lower = latin.lower || (titleCase && k > 0);
      ascii.push_back(lower ? AsciiLower(letter) : letter);
    }
  }
  return ascii;
}

bool IsPrintableAscii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

}  // namespace didada
