#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace didada {

// The core works on Windows-1251 bytes; Unicode appears only at the program's edges (the
// windows, the command line). The mapping is lossless for all 256 byte values: 0x98, which
// Windows-1251 leaves undefined, maps to U+0098 and back.

char32_t Cp1251ToUnicode(unsigned char byte);
std::optional<unsigned char> UnicodeToCp1251(char32_t code);

std::string Cp1251ToUtf8(std::string_view bytes);

// The first character that stops a UTF-8 text from becoming Windows-1251: one Windows-1251
// cannot hold, or a malformed UTF-8 sequence (reported as U+FFFD).
struct Utf8ConversionError {
  char32_t character = 0;
  std::size_t offset = 0;  // byte offset in the UTF-8 input
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF); the empty text is.
bool IsUtf8(std::string_view bytes);

// UTF-8 → Windows-1251; fails on the first character Windows-1251 cannot hold.
Result<std::string, Utf8ConversionError> Utf8ToCp1251(std::string_view utf8);

// UTF-8 → Windows-1251, leaving out every character Windows-1251 cannot hold (and every
// malformed sequence), so that such a character never turns into another sign.
std::string Utf8ToCp1251Dropping(std::string_view utf8);

// "U+20AC" style name of a code point, for error messages.
std::string CodePointName(char32_t code);

}  // namespace didada
