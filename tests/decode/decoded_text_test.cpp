/*
 * Replays scripted signs, word ends and text ends into a fresh DecodedText and compares everything
 * it printed with an expected string. Each table row fixes the starting alphabet and whether it
 * may switch, so a row's result depends on its own steps alone.
 */
#include "decode/decoded_text.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "text/cp1251.hpp"

namespace didada {
namespace {

// A sign as "#"/"$" with its margin, "|" a word end, "." a text end.
struct Step {
  // A view, not a copy: the rows point it at string literals, which outlive them.
  std::string_view sign;
  // The default counts as clean; rows wanting a garbled sign pass 0.1 or 0.2.
  double margin = 1;
};

std::string Decoded(const std::vector<Step>& steps, LanguageMode mode, bool fixed) {
  DecodedText text(mode, fixed);
  for (const Step& step : steps) {
    if (step.sign == "|") {
      text.OnWordEnd();
    } else if (step.sign == ".") {
      text.OnTextEnd();
    } else {
      text.OnSign(step.sign, step.margin);
    }
  }
  // Closed texts come first, then the one still open, so steps without a final "." still show
  // their output: A, word end, T gives "_A__T", with no closing "_\n". The conversion lets the
  // result match the UTF-8 literals below.
  return Cp1251ToUtf8(text.TakeClosed() + text.Current());
}

TEST(DecodedTextTest, NoiseNeitherPrintsServicePhrasesNorSwitchesTheAlphabet) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    LanguageMode mode;
    bool fixed;
    const char* expected;
  };
  // Latin A and Cyrillic А look alike here but differ in bytes, and that difference is what the
  // switching rows test. After a clean Ш, "#$" in the same text is still Latin; only the next
  // text's is Cyrillic. Retyping an expected string in the wrong layout breaks its row.
  const Case cases[] = {
      {"words and texts",
       {{"$#$"}, {"#"}, {"|"}, {"$$"}, {"."}, {"#$"}, {"."}},
       LanguageMode::English,
       false,
       "_KE__M_\n_A_\n"},
      {"an unknown sign is one placeholder", {{"##$$$#"}, {"#$"}, {"."}}, LanguageMode::English, false, "_*A_\n"},
      {"a clean procedural signal as a word of its own",
       {{"#$"}, {"|"}, {"#$###"}, {"|"}, {"#$"}, {"."}},
       LanguageMode::Russian,
       false,
       "_А__Ждите___А_\n"},
      {"a garbled one is the placeholder", {{"$#$$#", 0.1}, {"."}}, LanguageMode::Russian, false, "_*_\n"},
      {"one glued to letters is a lost letter gap", {{"#$"}, {"#$###"}, {"."}}, LanguageMode::Russian, false, "_А*_\n"},
      {"... on either side", {{"$$$"}, {"|"}, {"#$###"}, {"#$$"}, {"."}}, LanguageMode::Russian, false, "_О__*В_\n"},
      {"a phrase's own Russian words switch nothing",
       {{"$#$$#"}, {"."}, {"#$"}, {"."}},
       LanguageMode::English,
       false,
       "_Слушаю_только_своего_корреспондента_\n_A_\n"},
      {"a clean Ш switches from the next text",
       {{"$$$$"}, {"#$"}, {"."}, {"#$"}, {"."}},
       LanguageMode::English,
       false,
       "_ШA_\n_А_\n"},
      {"a garbled Ш does not",
       {{"$$$$", 0.2}, {"#$"}, {"."}, {"#$"}, {"."}},
       LanguageMode::English,
       false,
       "_ШA_\n_A_\n"},
      {"a fixed alphabet never switches", {{"$$$$"}, {"."}, {"#$"}, {"."}}, LanguageMode::English, true, "_Ш_\n_A_\n"},
      {"a text still open", {{"#$"}, {"|"}, {"$"}}, LanguageMode::English, false, "_A__T"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.steps, c.mode, c.fixed), c.expected) << c.name;
}

}  // namespace
}  // namespace didada
