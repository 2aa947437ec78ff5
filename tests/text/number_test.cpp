/*
 * Pins down how numbers are read from text, written as text and rounded to whole numbers. Reading
 * gives a value even for text without digits, namely 0; writing gives plain decimals of at most 15
 * significant digits; a tie goes to the even neighbour.
 */
#include "text/number.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::W;

TEST(TextToReal, Cases) {
  struct Case {
    const char* text;  // UTF-8
    double expected;
  };
  // A comma or letter between digits is passed over, a second dot ends the number, and a minus
  // counts only from the first character on, so " -3" gives 3. In the exponent a letter ends the
  // reading: "1e+2x5" is 100.
  const Case cases[] = {
      {"", 0},         {"ПЧ", 0},
      {"ЧасПояс", 0},  {"+3", 3},
      {"3,5", 35},     {"-0.5", -0.5},
      {"1.2.3", 1.2},  {"2e3", 2000},
      {"2E-3", 0.002}, {"-3", -3},
      {" -3", 3},      {"--3", -3},
      {"8,865", 8865}, {"14.0735", 14.0735},
      {"5.", 5},       {".5", 0.5},
      {"1e", 1},       {"1e+2x5", 100},
      {"12a34", 1234}, {"-", 0},
      {"0.1", 0.1},    {"20", 20},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToReal(W(c.text)), c.expected) << c.text;
}

TEST(TextToReal, HugeExponentsSaturate) {
  EXPECT_EQ(TextToReal("1e999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(TextToReal("1e-999999999999"), 0.0);
  // 5000 nines times 10^-5000 lie just under 1 and round to it; digits gathered in a plain double
  // would overflow before the exponent took effect.
  EXPECT_EQ(TextToReal(std::string(5000, '9') + "e-5000"), TextToReal("1"));
}

TEST(RealToText, Cases) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {14.0735, "14.0735"},
      {7, "7"},
      {0.5, "0.5"},
      {211.0 / 30, "7.03333333333333"},
      {14.5, "14.5"},
      {-0.5, "-0.5"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345678.0, "123456789012346000"},
      {0.1 + 0.2, "0.3"},
      {-8865, "-8865"},
  };
  for (const Case& c : cases) EXPECT_EQ(RealToText(c.value), c.expected) << c.value;
}

TEST(RealToText, TiesGoToEvenOnTheExactValue) {
  // Both values are exact in binary and lie exactly halfway at the 16th digit.
  EXPECT_EQ(RealToText(1.25), "1.25");
  // The 15 digits are used up before the .5, and the tie keeps the even 2; rounding half up would
  // give 3.
  EXPECT_EQ(RealToText(100000000000002.5), "100000000000002");
  EXPECT_EQ(RealToText(100000000000003.5), "100000000000004");
}

TEST(RoundHalfEven, Cases) {
  EXPECT_EQ(RoundHalfEven(14.5), 14);
  EXPECT_EQ(RoundHalfEven(86.5), 86);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  EXPECT_EQ(RoundHalfEven(2767.9999), 2768);
}

}  // namespace
}  // namespace didada
