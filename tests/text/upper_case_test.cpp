/*
 * Checks the upper-casing of Windows-1251 typing text, first on sample words and then on each of
 * the 256 byte values.
 */
#include "text/upper_case.hpp"

#include <gtest/gtest.h>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;

TEST(UpperCaseTypingText, Cases) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"мир", "МИР"},   {"cq de", "CQ DE"}, {"ёж", "ЁЖ"}, {"Ёж", "ЁЖ"}, {"эхо", "ЭХО"},
      {"a1z{", "A1Z{"}, {"яЯ", "ЯЯ"},       {"", ""},     {"ўі", "ўі"},  // only а..я and ё change
  };
  for (const Case& c : cases) EXPECT_EQ(U(UpperCaseTypingText(W(c.text))), c.expected) << c.text;
}

TEST(UpperCaseTypingText, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    int expected = b;
    // Clearing bit 0x20 turns 0x61 into 0x41 and 0xE0 into 0xC0. The ё at 0xB8 lies outside both
    // runs and its capital is 0x10 lower, so it needs a line of its own.
    if ((b >= 0x61 && b <= 0x7A) || b >= 0xE0) expected = b & 0xDF;
    if (b == 0xB8) expected = 0xA8;
    EXPECT_EQ(static_cast<unsigned char>(UpperCaseTypingText(in)[0]), expected) << b;
  }
}

}  // namespace
}  // namespace didada
