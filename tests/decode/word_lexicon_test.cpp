#include "decode/word_lexicon.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace didada {
namespace {

const LexiconWord* Find(const std::string& code) {
  const auto lexicon = WordLexicon();
  const auto it = std::find_if(lexicon.begin(), lexicon.end(), [&](const LexiconWord& w) { return w.code == code; });
  return it == lexicon.end() ? nullptr : &*it;
}

// The words are the tables' single-word keys as the station keys them: DE's runs are a dash,
// two dots, a letter gap and a dot; a Q-code with its question mark is one; a key of two words
// is none (each word of it may be one of its own), and no word holds a word gap.
TEST(WordLexiconTest, HoldsTheTablesWordsAsKeyed) {
  const LexiconWord* de = Find("$##|#");
  ASSERT_NE(de, nullptr);
  const std::vector<std::pair<int, bool>> runs = {{3, true}, {1, false}, {1, true}, {1, false},
                                                  {1, true}, {3, false}, {1, true}};
  ASSERT_EQ(de->runs.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(de->runs[i].units, runs[i].first) << i;
    EXPECT_EQ(de->runs[i].mark, runs[i].second) << i;
  }
  EXPECT_EQ(de->units, 11);
  EXPECT_EQ(de->signs, (std::vector<std::string>{"$##", "#"}));
  EXPECT_NE(Find("$$#$|#$#|$$##|##$$##"), nullptr);  // QRZ?
  EXPECT_NE(Find("$$###|###$$"), nullptr) << "the digits of 73";
  for (const LexiconWord& word : WordLexicon()) {
    for (const auto& run : word.runs) EXPECT_LE(run.units, 3) << word.code;
  }
  const auto lexicon = WordLexicon();
  for (std::size_t i = 0; i < lexicon.size(); ++i) {
    for (std::size_t j = i + 1; j < lexicon.size(); ++j) EXPECT_NE(lexicon[i].code, lexicon[j].code);
  }
}

TEST(WordLexiconTest, EditDistanceCountsElementsAndBoundaries) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  const Case cases[] = {
      {"$##|#", "$##|#", 0},       // the same
      {"$#$", "$|$", 1},           // K and TT: the dot or the letter gap
      {"$##|#", "$##", 2},         // DE and D: the E and its boundary
      {"#$$#|###", "$$#|###", 1},  // PS and GS: P's first dot
      {"$$$$$", "#####", 4},       // 0 and 5: over the most of 3
  };
  for (const Case& c : cases) EXPECT_EQ(EditDistance(c.a, c.b, 3), c.distance) << c.a << " " << c.b;
}

}  // namespace
}  // namespace didada
