#include "transmit/keyboard_layout.hpp"

#include <array>
#include <string_view>

#include "text/cp1251_literal.hpp"
#include "text/upper_case.hpp"

namespace didada {
namespace {

using namespace didada::literals;

struct LetterKey {
  int evdevCode;
  char usKey;    // the key's US-layout unshifted character
  char russian;  // small letter of the Russian layout, Windows-1251
  char latin;    // small letter of the US layout; 0: none on this key
};

constexpr char Cp1251(std::string_view letter) { return letter[0]; }

// In keyboard order: number row, then the three letter rows.
constexpr std::array<LetterKey, 33> kLetterKeys = {{
    {41, '`', Cp1251("ё"_w), 0},   {16, 'q', Cp1251("й"_w), 'q'}, {17, 'w', Cp1251("ц"_w), 'w'},
    {18, 'e', Cp1251("у"_w), 'e'}, {19, 'r', Cp1251("к"_w), 'r'}, {20, 't', Cp1251("е"_w), 't'},
    {21, 'y', Cp1251("н"_w), 'y'}, {22, 'u', Cp1251("г"_w), 'u'}, {23, 'i', Cp1251("ш"_w), 'i'},
    {24, 'o', Cp1251("щ"_w), 'o'}, {25, 'p', Cp1251("з"_w), 'p'}, {26, '[', Cp1251("х"_w), 0},
    {27, ']', Cp1251("ъ"_w), 0},   {30, 'a', Cp1251("ф"_w), 'a'}, {31, 's', Cp1251("ы"_w), 's'},
    {32, 'd', Cp1251("в"_w), 'd'}, {33, 'f', Cp1251("а"_w), 'f'}, {34, 'g', Cp1251("п"_w), 'g'},
    {35, 'h', Cp1251("р"_w), 'h'}, {36, 'j', Cp1251("о"_w), 'j'}, {37, 'k', Cp1251("л"_w), 'k'},
    {38, 'l', Cp1251("д"_w), 'l'}, {39, ';', Cp1251("ж"_w), 0},   {40, '\'', Cp1251("э"_w), 0},
    {44, 'z', Cp1251("я"_w), 'z'}, {45, 'x', Cp1251("ч"_w), 'x'}, {46, 'c', Cp1251("с"_w), 'c'},
    {47, 'v', Cp1251("м"_w), 'v'}, {48, 'b', Cp1251("и"_w), 'b'}, {49, 'n', Cp1251("т"_w), 'n'},
    {50, 'm', Cp1251("ь"_w), 'm'}, {51, ',', Cp1251("б"_w), 0},   {52, '.', Cp1251("ю"_w), 0},
}};

const LetterKey* FindByUsKey(char usKey) {
  for (const LetterKey& key : kLetterKeys) {
    if (key.usKey == usKey) return &key;
  }
  return nullptr;
}

}  // namespace

std::optional<char> TypedLetterForKey(char usKey, LanguageMode mode, bool shift) {
  const LetterKey* key = FindByUsKey(usKey);
  if (key == nullptr) return std::nullopt;
  const char letter = mode == LanguageMode::Russian ? key->russian : key->latin;
  if (letter == 0) return std::nullopt;
  if (!shift) return letter;
  // The typing line's own capitals: Latin and Cyrillic lose bit 5, ё becomes Ё.
  return UpperCaseTypingText(std::string_view(&letter, 1)).front();
}

std::optional<char> UsKeyForEvdevCode(int evdevCode) {
  for (const LetterKey& key : kLetterKeys) {
    if (key.evdevCode == evdevCode) return key.usKey;
  }
  return std::nullopt;
}

}  // namespace didada
