/*
 * Converts between frequencies in Hz, band names and MHz texts, in integers throughout.
 * BandOfFrequency scans the band table for the row holding a frequency. BandListFrequency goes the
 * other way: kBandList gives the item's band name, FindBand that band's edges, and ParseMegahertz
 * reads the item itself as a number to test against them. The names returned are views of constant
 * string literals, so they stay valid for the whole run.
 */
#include "log/band_plan.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace didada {
namespace {

// Both edges belong to the band: 14'350'000 Hz is still 20m, and 14'350'001 is in no band.
struct BandRow {
  std::string_view band;
  std::int64_t lowHz;
  std::int64_t highHz;
};

// The exchange format's band table, lowest first.
constexpr std::array<BandRow, 29> kBands = {{
    {"2190m", 135'700, 137'800},
    {"630m", 472'000, 479'000},
    {"560m", 501'000, 504'000},
    {"160m", 1'800'000, 2'000'000},
    {"80m", 3'500'000, 4'000'000},
    {"60m", 5'060'000, 5'450'000},
    {"40m", 7'000'000, 7'300'000},
    {"30m", 10'100'000, 10'150'000},
    {"20m", 14'000'000, 14'350'000},
    {"17m", 18'068'000, 18'168'000},
    {"15m", 21'000'000, 21'450'000},
    {"12m", 24'890'000, 24'990'000},
    {"10m", 28'000'000, 29'700'000},
    {"8m", 40'000'000, 45'000'000},
    {"6m", 50'000'000, 54'000'000},
    {"4m", 70'000'000, 71'000'000},
    {"2m", 144'000'000, 148'000'000},
    {"1.25m", 222'000'000, 225'000'000},
    {"70cm", 420'000'000, 450'000'000},
    {"33cm", 902'000'000, 928'000'000},
    {"23cm", 1'240'000'000, 1'300'000'000},
    {"13cm", 2'300'000'000, 2'450'000'000},
    {"9cm", 3'300'000'000, 3'500'000'000},
    {"6cm", 5'650'000'000, 5'925'000'000},
    {"3cm", 10'000'000'000, 10'500'000'000},
    {"6mm", 47'000'000'000, 47'200'000'000},
    {"4mm", 75'500'000'000, 81'000'000'000},
    {"2.5mm", 119'980'000'000, 123'000'000'000},
    {"2mm", 134'000'000'000, 149'000'000'000},
}};

// The station's band list, in its order, with the band each item names.
struct BandListRow {
  std::string_view item;
  std::string_view band;
};

// A band named here needs a row in kBands or must be kOneMillimetre, and the item must parse as
// MHz; otherwise BandListFrequency answers nullopt for it.
constexpr std::array<BandListRow, 19> kBandList = {{
    {"1,8", "160m"},  {"3,5", "80m"},      {"7,0", "40m"},    {"10,0", "30m"},   {"14,0", "20m"},
    {"18,1", "17m"},  {"21,0", "15m"},     {"25,0", "12m"},   {"28,0", "10m"},   {"144", "2m"},
    {"420", "70cm"},  {"1260", "23cm"},    {"5650", "6cm"},   {"10000", "3cm"},  {"47000", "6mm"},
    {"75500", "4mm"}, {"120000", "2.5mm"}, {"142000", "2mm"}, {"241000", "1mm"},
}};

// Stands outside kBands, so both FindBand and BandOfFrequency test it separately; a new loop over
// kBands alone would miss 1mm.
constexpr BandRow kOneMillimetre = {"1mm", 241'000'000'000, 250'000'000'000};

const BandRow* FindBand(std::string_view band) {
  if (band == kOneMillimetre.band) return &kOneMillimetre;
  for (const BandRow& row : kBands)
    if (row.band == band) return &row;
  return nullptr;
}

}  // namespace

std::string_view BandOfFrequency(std::int64_t hz) {
  for (const BandRow& row : kBands)
    if (hz >= row.lowHz && hz <= row.highHz) return row.band;
  if (hz >= kOneMillimetre.lowHz && hz <= kOneMillimetre.highHz) return kOneMillimetre.band;
  return {};
}

std::optional<BandFrequency> BandListFrequency(std::string_view item) {
  for (const BandListRow& row : kBandList) {
    if (row.item != item) continue;
    const BandRow* band = FindBand(row.band);
    const std::optional<std::int64_t> hz = ParseMegahertz(item);
    if (band == nullptr || !hz) return std::nullopt;
    // "14,0" reads as 14'000'000 and is kept. "10,0" reads as 10'000'000, below the 30m edge, and
    // becomes 10'100'000; "25,0" lies above 12m and becomes 24'890'000.
    if (*hz >= band->lowHz && *hz <= band->highHz) return BandFrequency{row.band, *hz};
    return BandFrequency{row.band, band->lowHz};
  }
  return std::nullopt;
}

// Expects hz of zero or more, since the decimals are taken digit by digit from the remainder.
std::string MegahertzText(std::int64_t hz) {
  const std::int64_t whole = hz / 1'000'000;
  std::int64_t fraction = hz % 1'000'000;
  // Ample room: a 64-bit Hz count has at most 13 digits of whole MHz, then come the point and six
  // decimals, so to_chars cannot run out of space.
  char text[40];
  char* end = std::to_chars(text, text + sizeof text, whole).ptr;
  *end++ = '.';
  // Six digits of Hz, then the zeros after the kHz dropped.
  char digits[6];
  // Filled from the last digit back, which keeps leading zeros: 14'025'000 leaves 25'000, written
  // as "025000".
  for (int i = 5; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  // Three decimals stay even when they are zeros, so 14'000'000 gives "14.000".
  int keep = 6;
  while (keep > 3 && digits[keep - 1] == '0') --keep;
  for (int i = 0; i < keep; ++i) *end++ = digits[i];
  return std::string(text, end);
}

std::optional<std::int64_t> ParseMegahertz(std::string_view text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  // Whole MHz and up to six decimals read as integers, so no locale and no rounding of a double
  // can shift a Hz.
  const std::size_t point = text.find_first_of(".,");
  // Without a point, substr takes the whole text. Either side may be empty but not both: "14." and
  // ".5" are read, "." is not.
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  std::int64_t mhz = 0;
  if (!whole.empty()) {
    const auto [ptr, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), mhz);
    // The ptr test refuses trailing text such as "14MHz". The upper bound keeps the multiplication
    // by 1'000'000 below far from overflow.
    if (ec != std::errc{} || ptr != whole.data() + whole.size() || mhz > 1'000'000) return std::nullopt;
  }
  std::int64_t hz = 0;
  int digits = 0;
  for (const char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    // Decimals past the sixth must still be digits but are cut off, not rounded: "14.0250009"
    // gives 14'025'000.
    if (digits < 6) {
      hz = hz * 10 + (c - '0');
      ++digits;
    }
  }
  // Scales a short fraction up to Hz: "14.5" leaves hz at 5 after one digit, and five more steps
  // make it 500'000.
  for (; digits < 6; ++digits) hz *= 10;
  const std::int64_t total = mhz * 1'000'000 + hz;
  // Catches zero, including a fraction below one Hz such as "0.0000001".
  if (total <= 0) return std::nullopt;
  return total;
}

}  // namespace didada
