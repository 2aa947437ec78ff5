#pragma once

#include <string_view>

namespace didada {

// True when the text (Windows-1251) holds one of the capitals Ч, Ш, Э, Ю, Я: a sent or received
// text with one of them switches the station to Russian. Lower-case letters do not count (a
// typed text is upper-cased before it gets here); nothing ever switches back to English.
bool HasRussianSwitchLetter(std::string_view text);

}  // namespace didada
