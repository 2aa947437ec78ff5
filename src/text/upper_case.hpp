#pragma once

#include <string>
#include <string_view>

namespace didada {

// Upper-casing of a text taken from the typing line, byte by byte on Windows-1251:
// a..z and а..я lose bit 5 (AND 0xDF), ё becomes Ё, every other byte stays.
std::string UpperCaseTypingText(std::string_view text);

}  // namespace didada
