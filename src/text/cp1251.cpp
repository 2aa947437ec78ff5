/*
 * Converts text between Windows-1251 and UTF-8, one character at a time, by way of its Unicode
 * code point. The table header supplies the byte mapping and the UTF-8 decoder; encoding to UTF-8
 * is done here. The two conversions from UTF-8 differ in what they do with a character that has no
 * byte: one stops and reports it, the other leaves it out.
 */
#include "text/cp1251.hpp"

#include <cstdio>

#include "text/cp1251_table.hpp"

namespace didada {
namespace {

// Picks the length by range, then puts six bits in each trailing byte. U+0416 takes two: 0xC0 |
// 0x10 gives 0xD0, and 0x80 | 0x16 gives 0x96.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t Cp1251ToUnicode(unsigned char byte) { return cp1251::ToUnicode(byte); }

std::optional<unsigned char> UnicodeToCp1251(char32_t code) { return cp1251::FromUnicode(code); }

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Two bytes for each input byte suit Cyrillic; a sign such as the euro takes three, and the
  // string grows if that is not enough.
  out.reserve(bytes.size() * 2);
  for (char b : bytes) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(b)));
  return out;
}

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const cp1251::Utf8Char c = cp1251::DecodeUtf8At(bytes, i);
    if (!c.wellFormed) return false;
    i += c.length;
  }
  return true;
}

Result<std::string, Utf8ConversionError> Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const cp1251::Utf8Char c = cp1251::DecodeUtf8At(utf8, pos);
    const auto byte = c.wellFormed ? UnicodeToCp1251(c.code) : std::nullopt;
    // pos has not moved yet, so the offset is where the failing character starts: "Ж→" fails with
    // U+2192 at offset 2.
    if (!byte) return Utf8ConversionError{c.code, pos};
    pos += c.length;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string Utf8ToCp1251Dropping(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const cp1251::Utf8Char c = cp1251::DecodeUtf8At(utf8, pos);
    // Moves on before the tests, so a skipped character or malformed sequence cannot hold the loop
    // in place.
    pos += c.length;
    if (!c.wellFormed) continue;
    if (const auto byte = UnicodeToCp1251(c.code)) out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string CodePointName(char32_t code) {
  char buffer[16];
  // Pads to at least four digits, while larger code points keep all of theirs: U+0416, U+1F600.
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace didada
