#pragma once

#include <optional>

#include "text/language_mode.hpp"

namespace didada {

// This platform has no per-program keyboard layout, so the typing line maps keys itself by
// physical position: in Russian mode a letter key types the Cyrillic letter of the standard
// Russian (ЙЦУКЕН) layout at that key's position, in English mode the Latin letter of the US
// layout. A key is named by its US-layout unshifted character ('q', '[', ';', '\'', ',', '.',
// '`', …).

// The Windows-1251 byte the key types, or nullopt when the key is not a letter key of that
// layout (the typing line then keeps the system's character). shift: the capital letter.
std::optional<char> TypedLetterForKey(char usKey, LanguageMode mode, bool shift);

// Linux evdev key code (X11 keycode - 8) → US-layout name of the key, for the keys that carry
// a letter in either layout; nullopt for every other key.
std::optional<char> UsKeyForEvdevCode(int evdevCode);

}  // namespace didada
