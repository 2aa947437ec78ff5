/*
 * Checks the small conversions the log is built on: UTC seconds to calendar parts and back,
 * frequencies to bands and text, Cyrillic to ASCII, and macros in stored texts to what is sent.
 * They are free functions without shared state, so each test is a table of inputs and results.
 * Where a conversion has an inverse, the same row is run both ways.
 */
#include <array>
#include <gtest/gtest.h>
#include <string>

#include "log/band_plan.hpp"
#include "log/macros.hpp"
#include "log/transliterate.hpp"
#include "log/utc_time.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

TEST(UtcTime, SplitsAndJoinsWithoutAZone) {
  struct Case {
    std::int64_t seconds;
    UtcParts parts;
  };
  // Second -1 must fall into the last second of 1969, which needs division rounding down instead
  // of towards zero. 2000 is a leap year and 2100 is not: 1 March 2100 comes 59 days after New
  // Year.
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {951'782'400, {2000, 2, 29, 0, 0, 0}},
      {1'798'761'599, {2026, 12, 31, 23, 59, 59}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {4'107'542'400, {2100, 3, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const UtcParts p = SplitUtc(c.seconds);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{p.year, p.month, p.day, p.hour, p.minute, p.second}),
              (std::array{c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute, c.parts.second}))
        << c.seconds;
    EXPECT_EQ(JoinUtc(c.parts), c.seconds);
  }
  struct TextCase {
    const char* date;
    const char* time;
    std::optional<std::int64_t> seconds;
  };
  // The time has four or six digits, and without seconds it means second 0, hence the difference
  // of 5 between the first two rows. Hour 24 is refused even as 240000. 1929-12-31 is a real day
  // but lies too early to be accepted.
  const TextCase texts[] = {
      {"20261224", "2019", 1'798'143'540}, {"20261224", "201905", 1'798'143'545}, {"20240229", "0000", 1'709'164'800},
      {"20230229", "0000", std::nullopt},  {"20261224", "2460", std::nullopt},    {"20261224", "240000", std::nullopt},
      {"2026122", "2019", std::nullopt},   {"20261224", "20190", std::nullopt},   {"2026-12-", "2019", std::nullopt},
      {"19291231", "2359", std::nullopt},
  };
  for (const TextCase& t : texts) EXPECT_EQ(ParseUtcDateTime(t.date, t.time), t.seconds) << t.date << " " << t.time;
  EXPECT_EQ(UtcDisplayText(1'798'143'545), "2026-12-24 20:19:05");
}

TEST(BandPlan, FrequenciesAndTheBandListAsTheLogStampsThem) {
  struct Case {
    std::int64_t hz;
    const char* band;
    const char* text;
  };
  // The text has at least three decimals and more only when the hertz need them: 1.800, but
  // 14.0255. 14'351'000 lies just outside 20m, so its band is empty while its text still converts
  // both ways.
  const Case cases[] = {
      {1'800'000, "160m", "1.800"},  {3'999'999, "80m", "3.999999"}, {7'012'345, "40m", "7.012345"},
      {10'100'000, "30m", "10.100"}, {14'025'000, "20m", "14.025"},  {14'025'500, "20m", "14.0255"},
      {14'351'000, "", "14.351"},    {144'300'000, "2m", "144.300"}, {10'368'000'000, "3cm", "10368.000"},
      {136'000, "2190m", "0.136"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BandOfFrequency(c.hz), c.band) << c.hz;
    EXPECT_EQ(MegahertzText(c.hz), c.text) << c.hz;
    EXPECT_EQ(ParseMegahertz(c.text), c.hz) << c.text;
  }
  struct ItemCase {
    const char* item;
    const char* band;
    std::int64_t hz;
  };
  // An item's number is not always inside its band. 10,0 and 25,0 are moved to 10'100'000 and
  // 24'890'000, so that BandOfFrequency gives the same band again.
  const ItemCase items[] = {
      {"1,8", "160m", 1'800'000},  {"14,0", "20m", 14'000'000}, {"10,0", "30m", 10'100'000},
      {"25,0", "12m", 24'890'000}, {"144", "2m", 144'000'000},  {"241000", "1mm", 241'000'000'000},
  };
  for (const ItemCase& i : items) {
    const auto got = BandListFrequency(i.item);
    ASSERT_TRUE(got) << i.item;
    EXPECT_EQ(got->band, i.band) << i.item;
    EXPECT_EQ(got->hz, i.hz) << i.item;
    EXPECT_EQ(BandOfFrequency(got->hz), i.band) << i.item;
  }
  // "14" is refused although "144" is taken, so being a number is not enough for an item.
  for (const char* bad : {"", "14", "abc", "14,0x"}) EXPECT_FALSE(BandListFrequency(bad)) << bad;
  for (const char* bad : {"", ".", "-5", "1e6", "14.02a", "0"}) EXPECT_FALSE(ParseMegahertz(bad)) << bad;
  EXPECT_EQ(ParseMegahertz("14,025"), 14'025'000);
}

TEST(Transliterate, CyrillicBecomesPassportLatin) {
  struct Case {
    const char* utf8;
    const char* ascii;
  };
  // One letter may become several, and their case follows the word: Ж gives ZH in ЖОРА but Zh in
  // Жора. The soft sign vanishes. Whatever has no counterpart becomes one question mark per
  // character, so the two bytes of ü give a single one.
  const Case cases[] = {
      {"Иван", "Ivan"},     {"ЖОРА", "ZHORA"},      {"Жора", "Zhora"}, {"Щёлково", "Shchelkovo"},
      {"Юрий", "Iurii"},    {"Харьков", "Kharkov"}, {"Київ", "Kiiv"},  {"Tom & Jerry", "Tom & Jerry"},
      {"Müller", "M?ller"}, {"a\tb", "a?b"},        {"\xff", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransliterateToAscii(c.utf8), c.ascii) << c.utf8;
    EXPECT_TRUE(IsPrintableAscii(TransliterateToAscii(c.utf8)));
  }
}

TEST(Macros, ExpandInStoredTextsAndLeaveOtherTextsAlone) {
  using testing::W;
  const MacroValues values{.call = "RA3XYZ", .myCall = "UA3AAA", .rst = "5NN", .name = W("Иван"), .serial = 9};
  MacroValues cut = values;
  cut.cutNumbers = true;
  MacroValues empty;
  struct Case {
    std::string text;
    const MacroValues* values;
    std::string sent;
  };
  // Serial 9 is padded to 009, and with cut numbers 0 turns into T and 9 into N, giving TTN. Macro
  // names match in any case. An empty value leaves its surrounding spaces, while unknown or
  // unclosed braces are sent as they stand.
  const Case cases[] = {
      {"{CALL} DE {MYCALL} UR {RST} {RST} NR {NR} K", &values, "RA3XYZ DE UA3AAA UR 5NN 5NN NR 009 K"},
      {"{call} {Name}", &values, "RA3XYZ " + W("Иван")},
      {"NR {NR}", &cut, "NR TTN"},
      {"{CALL} TU", &empty, " TU"},
      {"{FOO} {CALL", &values, "{FOO} {CALL"},
      {"{ {CALL}}", &values, "{ RA3XYZ}"},
      {"CQ CQ DE UA3AAA K", &values, "CQ CQ DE UA3AAA K"},
      {W("ПРИВЕТ }{"), &values, W("ПРИВЕТ }{")},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandMacros(c.text, *c.values), c.sent) << c.text;
  EXPECT_TRUE(MentionsSerial("UR 599 {nr} K"));
  EXPECT_FALSE(MentionsSerial("UR 599 NR K"));
  EXPECT_EQ(SerialText(1234, false), "1234");
  EXPECT_EQ(SerialText(1090, true), "1TNT");
}

}  // namespace
}  // namespace didada
