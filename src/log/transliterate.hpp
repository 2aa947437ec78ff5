#pragma once

#include <string>
#include <string_view>

namespace didada {

// A UTF-8 text as printable ASCII for the plain exchange format, which holds nothing else:
// Russian and Ukrainian letters by the passport transliteration (Жора → Zhora, ЩИТ → SHCHIT),
// anything else that is not printable ASCII as '?'.
std::string TransliterateToAscii(std::string_view utf8);

// True when the text is printable ASCII only, so that it needs no international field.
bool IsPrintableAscii(std::string_view text);

}  // namespace didada
