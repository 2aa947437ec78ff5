#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/replace_all.hpp"

namespace didada {

// The transmit code table, checked when it compiles: Russian signs for Cyrillic letters, international signs for Latin
// ones, so the result never depends on the language mode. Row order decides the result: the
// digits 1 and 0 become the placeholders "$" and "#" before anything produces "1" or "0".
extern const std::array<ReplacementRow, 102> TransmitCodeTable;

// Text of one send request (Windows-1251, already upper-cased by the caller) → KeyPattern, one
// character per Morse unit: "1" key down, "0" key up. Every row of TransmitCodeTable is applied
// with ReplaceAll, in order, to the whole result of the row before it; a byte no row matches
// stays and is keyed as one unit of silence.
// Built from per-byte patterns that the rows themselves produce once, so a long text costs one
// pass instead of 102.
std::string MakeKeyPattern(std::string_view text);

// The same result by running the 102 rows over the whole text; for checking MakeKeyPattern.
std::string MakeKeyPatternRowByRow(std::string_view text);

}  // namespace didada
