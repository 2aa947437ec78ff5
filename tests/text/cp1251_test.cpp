/*
 * Checks the conversions between Windows-1251 and UTF-8 in both directions, for single code points
 * and for whole strings. The strict conversion gives either the bytes or an error that names the
 * character and its place, the dropping one leaves such characters out, and a literal suffix does
 * the same work at compile time.
 */
#include "text/cp1251.hpp"

#include <gtest/gtest.h>

#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

TEST(Cp1251, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1251ToUtf8(all);
  const auto back = Utf8ToCp1251(utf8);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Cp1251, KnownLetters) {
  struct Case {
    unsigned char byte;
    char32_t code;
  };
  for (const Case c : {Case{0xC0, 0x0410}, Case{0xFF, 0x044F}, Case{0xA8, 0x0401}, Case{0xB8, 0x0451},
                       Case{0xB9, 0x2116}, Case{0x88, 0x20AC}, Case{0x98, 0x0098}, Case{0x41, 0x41}}) {
    EXPECT_EQ(Cp1251ToUnicode(c.byte), c.code) << int(c.byte);
    EXPECT_EQ(UnicodeToCp1251(c.code), c.byte) << int(c.byte);
  }
}

TEST(Cp1251, UnmappableCharacterIsReportedWithItsOffset) {
  // The offset counts UTF-8 bytes, not characters: A takes one byte and Б two, so Ä starts at 3.
  const auto converted = Utf8ToCp1251("AБ\u00C4");  // Ä has no Windows-1251 byte
  ASSERT_FALSE(converted.has_value());
  const Utf8ConversionError& error = converted.error();
  EXPECT_EQ(error.character, 0x00C4u);
  EXPECT_EQ(error.offset, 3u);
  EXPECT_EQ(CodePointName(error.character), "U+00C4");
}

TEST(Cp1251, MalformedUtf8IsAnError) {
  // In turn: a lead byte with nothing after it, an overlong form of U+0000, the surrogate U+D800,
  // and a byte that UTF-8 never uses.
  for (const std::string& bad :
       {std::string("\xC3"), std::string("\xC0\x80"), std::string("\xED\xA0\x80"), std::string("a\xFF")}) {
    EXPECT_FALSE(Utf8ToCp1251(bad).has_value());
    EXPECT_FALSE(IsUtf8(bad)) << bad;
  }
  // Well-formed, though Windows-1251 cannot hold every one of them.
  for (const std::string& good : {std::string(), std::string("ПАРИЖ"), std::string("\u00C4\U0001F600")}) {
    EXPECT_TRUE(IsUtf8(good)) << good;
  }
}

TEST(Cp1251, DroppingLeavesOutWhatCannotBeHeld) {
  EXPECT_EQ(Utf8ToCp1251Dropping("Я\u00C4Z\U0001F600\xFF!"), std::string("\xDFZ!"));
}

TEST(Cp1251Literal, ConvertsAtCompileTime) {
  using namespace didada::literals;
  constexpr std::string_view caption = "Прием"_w;
  static_assert(caption.size() == 5);
  // П is the sixteenth capital counted from А at 0xC0, hence 0xC0 + 15 = 0xCF.
  static_assert(static_cast<unsigned char>(caption[0]) == 0xCF);
  EXPECT_EQ(Cp1251ToUtf8("№ ЁЖ ё a_#$"_w), "№ ЁЖ ё a_#$");
  EXPECT_EQ(""_w.size(), 0u);
}

}  // namespace
}  // namespace didada
