#pragma once

#include <optional>
#include <string_view>

namespace didada {

// How the paddle's two contacts become signs.
enum class PaddleMode {
  IambicA,    // squeezed: dits and dahs alternate; releasing both ends after the current element
  IambicB,    // as A, but one opposite element follows when both were squeezed during the current one
  Ultimatic,  // squeezed: the contact closed last repeats
  Bug,        // the dit contact makes dits, the dah contact keys directly
  Straight,   // either contact keys directly: a straight key, or a bug's own contacts
};

inline constexpr PaddleMode kDefaultPaddleMode = PaddleMode::IambicB;

// "iambic-a", "iambic-b", "ultimatic", "bug", "straight": the names of the command line and of
// the preferences; nullopt for any other text.
std::optional<PaddleMode> ParsePaddleMode(std::string_view name);
std::string_view PaddleModeName(PaddleMode mode);

}  // namespace didada
