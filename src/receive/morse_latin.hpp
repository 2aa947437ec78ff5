#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace didada {

// The Latin letter keyed with the same Morse sign as a Cyrillic one (Windows-1251): «Щ» is
// --.- as Q is, «Ж» ...- as V. Digits, "/" and "?" are signs of both alphabets and map to
// themselves, as does a Latin letter. Nullopt for the Russian-only letters Ч Ш Э Ю Я, whose
// signs are no Latin letter, and for anything else.
std::optional<char> LatinByMorse(char cp1251);

// Every byte of `text` through LatinByMorse; nullopt when one of them has no Latin sign.
std::optional<std::string> LatinByMorse(std::string_view text);

}  // namespace didada
