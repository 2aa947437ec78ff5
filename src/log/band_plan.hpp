#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace didada {

// The exchange format's band ("20m", "70cm", …) that holds a frequency in Hz; "" outside
// every band.
std::string_view BandOfFrequency(std::int64_t hz);

// A frequency the log can stamp, with its band.
struct BandFrequency {
  std::string_view band;
  std::int64_t hz = 0;
};

// An item of the station's band list ("14,0", "144", Windows-1251 as the list holds it) as a
// contact's frequency: the item's value when it lies in its band, else the band's lower edge
// (the list's "10,0" and "25,0" name the 30 m and 12 m bands but lie just outside them, and a
// log that goes to the confirmation services must not carry a frequency outside its band).
// Nullopt for a text that is no item of the list.
std::optional<BandFrequency> BandListFrequency(std::string_view item);

// Hz as MHz with a point and no trailing zeros beyond the kHz: 14025000 → "14.025",
// 14025500 → "14.0255". Locale-free.
std::string MegahertzText(std::int64_t hz);
// "14.025" (or "14,025", as an operator in a Russian locale may type it) → Hz; nullopt when it
// is no positive number.
std::optional<std::int64_t> ParseMegahertz(std::string_view text);

}  // namespace didada
