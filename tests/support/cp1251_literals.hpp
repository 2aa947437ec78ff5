#pragma once

#include <string>
#include <string_view>

#include "text/cp1251.hpp"

namespace didada::testing {

// Tests write their texts in UTF-8 for reading; the core takes Windows-1251 bytes.
inline std::string W(std::string_view utf8) { return *Utf8ToCp1251(utf8); }
inline std::string U(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }

}  // namespace didada::testing
