#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "text/cp1251_table.hpp"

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

constexpr unsigned char ToByte(char32_t c) {
  const std::optional<unsigned char> byte = cp1251::FromUnicode(c);
  if (!byte) throw "character has no Windows-1251 byte";  // not a constant expression: compile error
  return *byte;
}

// Calls f(code point) for each UTF-8 character of the text.
template <std::size_t N, typename F>
constexpr void ForEachCodePoint(const Utf8Text<N>& text, F f) {
  const std::string_view bytes(text.bytes, Utf8Text<N>::length);
  for (std::size_t i = 0; i < bytes.size();) {
    const cp1251::Utf8Char c = cp1251::DecodeUtf8At(bytes, i);
    if (!c.wellFormed) throw "malformed UTF-8";
    f(c.code);
    i += c.length;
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
