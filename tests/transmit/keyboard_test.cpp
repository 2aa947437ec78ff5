/*
 * Checks the tables and edge detection that turn keyboard input into transmit actions and typed
 * letters. A key is named by the character it carries unshifted on a US layout; UsKeyForEvdevCode
 * yields that name from a Linux key code, and TypedLetterForKey takes such a name with the
 * language and the shift state. Cyrillic expectations pass through W, so they are compared as
 * single code page bytes. The poller keeps state between calls, so its expectations depend on
 * their order; the other checks are independent lookups.
 */
#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "transmit/function_keys.hpp"
#include "transmit/keyboard_layout.hpp"
#include "transmit/language_switch.hpp"

#if __has_include(<linux/input-event-codes.h>)
#include <linux/input-event-codes.h>
#endif

namespace didada {
namespace {

using testing::W;

// Indices count from 0, so F1 is 0 and F12 is 11. They must stay within 0..11, because operator[]
// does not check the range.
std::array<bool, 12> Held(std::initializer_list<int> indices) {
  std::array<bool, 12> down{};
  for (int i : indices) down[static_cast<std::size_t>(i)] = true;
  return down;
}

TEST(FunctionKeyPoller, ActsOnceOnEachPress) {
  FunctionKeyPoller poller;
  EXPECT_EQ(poller.Poll(Held({0})), std::vector<int>{0});  // held at the first poll: counts as pressed
  EXPECT_EQ(poller.Poll(Held({0})), std::vector<int>{});   // held: no repeat
  EXPECT_EQ(poller.Poll(Held({})), std::vector<int>{});    // released: nothing
  EXPECT_EQ(poller.Poll(Held({0})), std::vector<int>{0});
  // Key 0 is still down from the poll before, so only 2 and 11 are new; they come back ascending
  // although 11 is listed first.
  EXPECT_EQ(poller.Poll(Held({11, 0, 2})), (std::vector<int>{2, 11}));  // F1..F12 order
  EXPECT_EQ(poller.Poll(Held({4})), std::vector<int>{4});
}

TEST(HasRussianSwitchLetter, OnlyTheFiveCapitals) {
  const std::pair<const char*, bool> cases[] = {
      {"Ч", true},       {"Ш", true}, {"Э", true},         {"Ю", true},      {"Я", true}, {"ЧАЙ", true},
      {"CQ DE Я", true}, {"", false}, {"CQ DE UA", false}, {"чшэюя", false},  // lower case does not count
      {"ЦЩЬЖ", false},                                                        // neighbours of the five in the code page
  };
  // W converts at the call, so the failure message can print the text as written in the table.
  for (const auto& [text, switches] : cases) EXPECT_EQ(HasRussianSwitchLetter(W(text)), switches) << text;
}

TEST(TypedLetterForKey, RussianLayoutByPosition) {
  const std::string keys = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
  const std::string small = W("йцукенгшщзхъфывапролджэячсмитьбюё");
  const std::string capital = W("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
  // Stops the test before the loop indexes past the end. The 33 keys match 33 letters only when W
  // gives one byte a letter.
  ASSERT_EQ(keys.size(), small.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(TypedLetterForKey(keys[i], LanguageMode::Russian, false), small[i]) << keys[i];
    EXPECT_EQ(TypedLetterForKey(keys[i], LanguageMode::Russian, true), capital[i]) << keys[i];
  }
  // 'Q' has no letter here because shift is passed separately and never through the key's name.
  for (char key : std::string("1-=/\\ Q"))
    EXPECT_EQ(TypedLetterForKey(key, LanguageMode::Russian, false), std::nullopt);
}

TEST(TypedLetterForKey, EnglishLayoutHasTheLatinLettersOnly) {
  for (char key = 'a'; key <= 'z'; ++key) {
    EXPECT_EQ(TypedLetterForKey(key, LanguageMode::English, false), key);
    EXPECT_EQ(TypedLetterForKey(key, LanguageMode::English, true), static_cast<char>(key - 'a' + 'A'));
  }
  // The first eight carry a letter only in the Russian layout.
  for (char key : std::string("[];',.`1")) {
    EXPECT_EQ(TypedLetterForKey(key, LanguageMode::English, false), std::nullopt) << key;
    EXPECT_EQ(TypedLetterForKey(key, LanguageMode::English, true), std::nullopt) << key;
  }
}

TEST(UsKeyForEvdevCode, LetterBearingKeysOnly) {
  // A set ignores order and repeats, so this part fixes which characters occur; the table below
  // fixes which code gives each.
  std::set<char> named;
  for (int code = 0; code < 256; ++code) {
    if (const auto key = UsKeyForEvdevCode(code)) named.insert(*key);
  }
  const std::string keys = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
  EXPECT_EQ(named, std::set<char>(keys.begin(), keys.end()));
#ifdef KEY_Q
  const std::pair<int, char> cases[] = {
      {KEY_Q, 'q'},     {KEY_W, 'w'},         {KEY_E, 'e'},          {KEY_R, 'r'},         {KEY_T, 't'},
      {KEY_Y, 'y'},     {KEY_U, 'u'},         {KEY_I, 'i'},          {KEY_O, 'o'},         {KEY_P, 'p'},
      {KEY_A, 'a'},     {KEY_S, 's'},         {KEY_D, 'd'},          {KEY_F, 'f'},         {KEY_G, 'g'},
      {KEY_H, 'h'},     {KEY_J, 'j'},         {KEY_K, 'k'},          {KEY_L, 'l'},         {KEY_Z, 'z'},
      {KEY_X, 'x'},     {KEY_C, 'c'},         {KEY_V, 'v'},          {KEY_B, 'b'},         {KEY_N, 'n'},
      {KEY_M, 'm'},     {KEY_LEFTBRACE, '['}, {KEY_RIGHTBRACE, ']'}, {KEY_SEMICOLON, ';'}, {KEY_APOSTROPHE, '\''},
      {KEY_COMMA, ','}, {KEY_DOT, '.'},       {KEY_GRAVE, '`'}};
  // One pair for each of the 33 characters in keys, so a dropped row fails the build.
  static_assert(std::size(cases) == 33);
  for (const auto& [code, key] : cases) EXPECT_EQ(UsKeyForEvdevCode(code), key) << code;
  for (int code : {KEY_1, KEY_MINUS, KEY_ENTER, KEY_SLASH, KEY_BACKSLASH, KEY_SPACE, KEY_F1}) {
    EXPECT_EQ(UsKeyForEvdevCode(code), std::nullopt) << code;
  }
#endif
}

}  // namespace
}  // namespace didada
