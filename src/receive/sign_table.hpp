#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "text/language_mode.hpp"
#include "text/replace_all.hpp"

namespace didada {

// The receive sign table: every search text is a framed sign, "_", one to eight "#" (dot) or
// "$" (dash), "_". 83 rows in order: 31 common rows (digits, punctuation, the letters only the
// Russian alphabet has, the error sign, six procedural signals), then 26 English letters, then
// 26 Russian letters; the two letter blocks have the same search texts in the same order. No
// replacement holds "#" or "$", so a decoded sign never becomes part of another match.
extern const std::array<ReplacementRow, 83> ReceiveSignTable;

// The literal decoding: the 31 common rows, then the letter block of `mode`, each row applied
// with ReplaceAll to the whole result of the row before it.
std::string DecodeSigns(std::string_view text, LanguageMode mode);

// The replacement of the framed sign "_<elements>_" among the 57 rows of `mode`, or nullopt when
// no row of that mode holds it. `elements` is the sign without its underscores. Constant time.
std::optional<std::string_view> FindSign(std::string_view elements, LanguageMode mode);

}  // namespace didada
