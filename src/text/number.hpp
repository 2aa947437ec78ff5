#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace didada {

// A settings text read as a number, never rejected: a "-" as the very first byte makes the
// result negative; digits build the integer part, the first "." starts the fraction, a
// second "." ends the number, "E"/"e" ends it and scales it by ten to the power of the
// integer that follows (optional sign, then digits); every other byte is skipped.
// "ПЧ" → 0, "+3" → 3, "3,5" → 35, "2e3" → 2000, "1.2.3" → 1.2, "" → 0.
double TextToReal(std::string_view text);

// A real as text: "0" for zero; otherwise 15 significant digits (ties to even), no
// exponent, "." as the point, trailing zeros and a bare point removed, "-" when negative.
// 211/30 → "7.03333333333333".
std::string RealToText(double value);

// Nearest integer, halves to even: the rounding of every real-to-integer step.
std::int64_t RoundHalfEven(double value);

}  // namespace didada
