#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace didada {

// Compile-time Windows-1251 literals: the sources stay readable UTF-8 and the program holds
// the bytes the station speaks.
//   using namespace didada::literals;
//   constexpr std::string_view caption = "Прием"_w;  // 5 bytes, 0xCF 0xF0 0xE8 0xE5 0xEC
// A character that Windows-1251 cannot hold does not compile.
namespace cp1251_detail {

template <std::size_t N>
struct Utf8Text {
  char bytes[N]{};
  consteval Utf8Text(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
  static constexpr std::size_t length = N - 1;  // without the terminating zero
};

// Unicode code points of 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
inline constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

constexpr unsigned char ToByte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<unsigned char>(0xC0 + (c - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  throw "character has no Windows-1251 byte";  // not a constant expression: compile error
}

// Calls f(code point) for each UTF-8 character of the text.
template <std::size_t N, typename F>
constexpr void ForEachCodePoint(const Utf8Text<N>& text, F f) {
  std::size_t i = 0;
  while (i < Utf8Text<N>::length) {
    const auto b = static_cast<unsigned char>(text.bytes[i]);
    char32_t c = 0;
    int extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else {
      throw "not a two- or three-byte UTF-8 character";
    }
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text.bytes[i + k]) & 0x3F);
    f(c);
    i += 1 + extra;
  }
}

template <std::size_t N>
constexpr std::size_t CountCodePoints(const Utf8Text<N>& text) {
  std::size_t count = 0;
  ForEachCodePoint(text, [&](char32_t) { ++count; });
  return count;
}

template <Utf8Text Text>
struct Storage {
  static constexpr std::size_t size = CountCodePoints(Text);
  static constexpr std::array<char, size + 1> bytes = [] {
    std::array<char, size + 1> out{};
    std::size_t i = 0;
    ForEachCodePoint(Text, [&](char32_t c) { out[i++] = static_cast<char>(ToByte(c)); });
    return out;
  }();
};

}  // namespace cp1251_detail

namespace literals {

template <cp1251_detail::Utf8Text Text>
consteval std::string_view operator""_w() {
  using S = cp1251_detail::Storage<Text>;
  return std::string_view(S::bytes.data(), S::size);
}

}  // namespace literals
}  // namespace didada
