#include "receive/morse_latin.hpp"

#include <array>

#include "receive/sign_table.hpp"

namespace didada {
namespace {

// The receive sign table's two letter blocks hold the same signs in the same order: row
// kEnglish + i and row kRussian + i decode one sign into its Latin and its Cyrillic letter.
constexpr std::size_t kEnglish = 31;
constexpr std::size_t kRussian = 57;
constexpr std::size_t kLetters = 26;

std::array<char, 256> BuildMap() {
  std::array<char, 256> map{};
  for (std::size_t i = 0; i < kLetters; ++i) {
    const std::string_view latin = ReceiveSignTable[kEnglish + i].replacement;
    const std::string_view cyrillic = ReceiveSignTable[kRussian + i].replacement;
    map[static_cast<unsigned char>(cyrillic[0])] = latin[0];
    map[static_cast<unsigned char>(latin[0])] = latin[0];
  }
  for (char c = '0'; c <= '9'; ++c) map[static_cast<unsigned char>(c)] = c;
  map['/'] = '/';
  map['?'] = '?';
  return map;
}

}  // namespace

std::optional<char> LatinByMorse(char cp1251) {
  static const std::array<char, 256> kMap = BuildMap();
  const char latin = kMap[static_cast<unsigned char>(cp1251)];
  if (latin == 0) return std::nullopt;
  return latin;
}

std::optional<std::string> LatinByMorse(std::string_view text) {
  std::string latin;
  latin.reserve(text.size());
  for (const char c : text) {
    const std::optional<char> mapped = LatinByMorse(c);
    if (!mapped) return std::nullopt;
    latin.push_back(*mapped);
  }
  return latin;
}

}  // namespace didada
