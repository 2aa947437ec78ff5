#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace didada::cp1251 {

// The one Windows-1251 table and the one UTF-8 decoder, usable at compile time (the _w
// literals) and at run time (the conversions at the program's edges).

// Unicode code points of the bytes 0x80..0xBF; 0x00..0x7F are ASCII and 0xC0..0xFF are
// U+0410..U+044F (А..я) in order. 0x98, which Windows-1251 leaves undefined, is U+0098.
inline constexpr char16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

inline constexpr char32_t kCyrillicA = 0x0410;

constexpr char32_t ToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return kCyrillicA + (byte - 0xC0);
  return kHighHalf[byte - 0x80];
}

constexpr std::optional<unsigned char> FromUnicode(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  if (code >= kCyrillicA && code < kCyrillicA + 64) return static_cast<unsigned char>(0xC0 + (code - kCyrillicA));
  for (std::size_t i = 0; i < std::size(kHighHalf); ++i) {
    if (kHighHalf[i] == code) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

struct Utf8Char {
  char32_t code = 0;        // U+FFFD when malformed
  std::size_t length = 1;   // bytes taken; 1 for a malformed sequence
  bool wellFormed = false;  // overlong forms, surrogates and values above U+10FFFF are not
};

// The UTF-8 character that starts at s[pos] (pos < s.size()).
constexpr Utf8Char DecodeUtf8At(std::string_view s, std::size_t pos) {
  constexpr Utf8Char kMalformed{0xFFFD, 1, false};
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return kMalformed;
  }
  if (pos + length > s.size()) return kMalformed;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return kMalformed;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kMalformed;
  return {c, length, true};
}

}  // namespace didada::cp1251
