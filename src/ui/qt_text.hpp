#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace didada {

// The windows speak Unicode, the core Windows-1251 bytes; texts cross here and nowhere else.

// Every byte has a character (0x98 becomes U+0098), so nothing is lost.
QString FromCp1251(std::string_view bytes);

// Characters Windows-1251 cannot hold (and lone surrogates) are left out, so that such a
// character never turns into another sign.
std::string ToCp1251(const QString& text);

}  // namespace didada
