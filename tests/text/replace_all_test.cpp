#include "text/replace_all.hpp"

#include <gtest/gtest.h>

namespace didada {
namespace {

TEST(ReplaceAll, Cases) {
  struct Case {
    std::string text, search, replacement, expected;
  };
  const Case cases[] = {
      {"aXbXc", "X", "YY", "aYYbYYc"},
      {"aaaa", "aa", "b", "bb"},     // non-overlapping, left to right
      {"aaa", "aa", "b", "ba"},      //
      {"ab", "a", "aa", "aab"},      // inserted text is not searched again
      {"1", "1", "$", "$"},          //
      {"xyz", "q", "r", "xyz"},      // nothing found
      {"", "a", "b", ""},            //
      {"abc", "", "Z", "abc"},       // empty search changes nothing
      {"_#_#_", "_#_", "E", "E#_"},  // the framing "_" is consumed by the first match
      {"AbA", "a", "x", "AbA"},      // case-sensitive
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.search;
  }
}

}  // namespace
}  // namespace didada
