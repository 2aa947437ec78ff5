/*
 * Checks how a local reading and a zone text become the Greenwich line, laid out as
 * day:month:year__hour:minute:second. A table pins the odd zone texts and the turns of day, month
 * and year; a sweep then compares the result with the standard calendar from 2001 to 2099. Further
 * tests cover absurd input, the captions shown before the first tick, and the reading of the
 * system's local clock, which is checked only under one fixed TZ.
 */
#include "settings/greenwich_clock.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::W;

struct ClockCase {
  LocalReading local;
  std::string zone;  // UTF-8
  std::string greenwich;
};

class GreenwichTimeTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(GreenwichTimeTextTest, AddsTheCorrectionInWholeHours) {
  EXPECT_EQ(GreenwichTimeText(GetParam().local, W(GetParam().zone)), GetParam().greenwich);
}

// The zone is added to the hour alone, and minutes and seconds pass through. "3,5" skips the
// comma, so 3 + 35 = 38 hours, which is 14:07:02 on the next day. With "0.5", hour 0 gives 0.5 and
// goes to 0, while hour 1 gives 1.5 and goes to 2; with "-0.5", hours 2 and 3 give 1.5 and 2.5,
// and both go to 2. Text with no digits counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GreenwichTimeTextTest,
    ::testing::Values(ClockCase{{2024, 1, 1, 1, 15, 20}, "-3", "31:12:2023__22:15:20"},
                      ClockCase{{2023, 2, 28, 22, 0, 5}, "3", "01:03:2023__01:00:05"},
                      ClockCase{{2024, 2, 28, 23, 40, 0}, "1", "29:02:2024__00:40:00"},   // into the leap day
                      ClockCase{{2024, 2, 29, 23, 10, 0}, "2", "01:03:2024__01:10:00"},   // out of it
                      ClockCase{{2024, 12, 31, 12, 0, 0}, "0", "31:12:2024__12:00:00"},   // day 1460 of the cycle
                      ClockCase{{2024, 12, 31, 12, 0, 0}, "12", "01:01:2025__00:00:00"},  // and past it
                      ClockCase{{2023, 12, 31, 23, 59, 59}, "0", "31:12:2023__23:59:59"},
                      ClockCase{{2024, 1, 1, 0, 0, 0}, "0", "01:01:2024__00:00:00"},  // the next tick: all fields roll
                      ClockCase{{2024, 3, 5, 9, 7, 2}, "ЧасПояс", "05:03:2024__09:07:02"},
                      ClockCase{{2024, 3, 5, 9, 7, 2}, "", "05:03:2024__09:07:02"},
                      ClockCase{{2024, 3, 5, 3, 7, 2}, "+3", "05:03:2024__06:07:02"},
                      ClockCase{{2024, 3, 5, 3, 7, 2}, " -3", "05:03:2024__06:07:02"},  // a minus not first is skipped
                      ClockCase{{2024, 3, 5, 3, 7, 2}, "3,5", "06:03:2024__14:07:02"},  // 35 hours
                      ClockCase{{2024, 3, 5, 3, 7, 2}, "-3ч", "05:03:2024__00:07:02"},
                      // A half hour goes to the even hour count, so it alternates between up and down.
                      ClockCase{{2001, 1, 1, 0, 30, 0}, "0.5", "01:01:2001__00:30:00"},
                      ClockCase{{2001, 1, 1, 1, 30, 0}, "0.5", "01:01:2001__02:30:00"},
                      ClockCase{{2001, 1, 1, 2, 30, 0}, "-0.5", "01:01:2001__02:30:00"},
                      ClockCase{{2001, 1, 1, 3, 30, 0}, "-0.5", "01:01:2001__02:30:00"},
                      ClockCase{{2001, 1, 1, 3, 0, 0}, "-3", "01:01:2001__00:00:00"},
                      ClockCase{{2099, 12, 31, 23, 9, 8}, "0", "31:12:2099__23:09:08"}));

TEST(LocalTimeText, UsesTheSameLayout) {
  EXPECT_EQ(LocalTimeText({2024, 3, 5, 6, 7, 2}), "05:03:2024__06:07:02");
  EXPECT_EQ(LocalTimeText({2031, 11, 25, 23, 59, 10}), "25:11:2031__23:59:10");
}

// The four-year cycle against the standard calendar, for every day of the clock's range, each
// day at another hour, with every whole-hour zone from -12 to +14.
TEST(GreenwichTimeText, AgreesWithTheCalendarFrom2001To2099) {
  using namespace std::chrono;
  const sys_days first = year{2001} / January / 1;
  const sys_days end = year{2100} / January / 1;
  int checked = 0;
  for (sys_days day = first; day < end; day += days{1}) {
    const year_month_day date(day);
    // Day n is tested at hour n mod 24, so 24 days in a row cover every hour without a third loop.
    const int hour = static_cast<int>((day - first).count() % 24);
    const LocalReading local{static_cast<int>(date.year()),
                             static_cast<int>(static_cast<unsigned>(date.month())),
                             static_cast<int>(static_cast<unsigned>(date.day())),
                             hour,
                             34,
                             56};
    for (int zone = -12; zone <= 14; ++zone) {
      // The expected value is a point in time, so the library carries the day, month and year.
      // Hour 23 with zone 14 is 37 hours, 13:00 on the next day.
      const sys_time<hours> greenwich = day + hours{hour + zone};
      // Results outside 2001 to 2099 are left out, such as the first day at hour 0 with a zone
      // below 0.
      if (greenwich < first || greenwich >= end) continue;
      const sys_days greenwichDay = floor<days>(greenwich);
      const year_month_day g(greenwichDay);
      char expected[32];
      std::snprintf(expected, sizeof expected, "%02u:%02u:%04d__%02d:34:56", static_cast<unsigned>(g.day()),
                    static_cast<unsigned>(g.month()), static_cast<int>(g.year()),
                    static_cast<int>((greenwich - greenwichDay).count()));
      const std::string actual = GreenwichTimeText(local, std::to_string(zone));
      if (actual != expected) {
        ADD_FAILURE() << LocalTimeText(local) << " zone " << zone << ": " << actual << ", calendar " << expected;
        // One mismatch is enough; going on could print hundreds of thousands of them.
        return;
      }
      ++checked;
    }
  }
  // Guards against a sweep that passes because it skipped nearly everything. The range has 36159
  // days, and with 27 zones each that makes 976293 pairs, less the few skipped at both ends; the
  // bound is 971900.
  EXPECT_GT(checked, 36000 * 27 - 100);
}

TEST(GreenwichTimeText, OutOfRangeInputGivesSomeTextSafely) {
  // These are numbers too large for an int, and 1e999 is too large even for a double. Only some
  // text is required, not a particular one.
  for (const std::string zone : {"1e300", "-1e300", "1e999", "-1e999", "9999999999999999999"}) {
    EXPECT_FALSE(GreenwichTimeText({2024, 3, 5, 6, 7, 2}, zone).empty()) << zone;
  }
  EXPECT_FALSE(GreenwichTimeText({1900, 0, 0, 0, 0, 0}, "-100000").empty());
  // The year is next to the smallest int and the other fields lie outside the calendar, so
  // arithmetic on them has to cope with both.
  EXPECT_FALSE(GreenwichTimeText({-2147483647, 13, 99, 99, 99, 99}, "0").empty());
}

TEST(GreenwichClock, ShowsTheCaptionsUntilTheFirstTick) {
  GreenwichClock clock;
  EXPECT_EQ(clock.GreenwichText(), W("Гринвичское время"));
  EXPECT_EQ(clock.LocalText(), W("Системное время"));
  EXPECT_EQ(GreenwichCaptionBeforeFirstTick(), W("Гринвичское время"));
  // One tick replaces both captions, each with its own time from the same reading.
  clock.Tick({2024, 1, 1, 1, 15, 20}, "-3");
  EXPECT_EQ(clock.GreenwichText(), "31:12:2023__22:15:20");
  EXPECT_EQ(clock.LocalText(), "01:01:2024__01:15:20");
}

// The tests run in a zone five (in summer four) hours west of Greenwich: a reading taken from
// the UTC clock instead of the local one shows up here.
TEST(ReadLocalClock, ReadsLocalTime) {
  using namespace std::chrono;
  const char* zone = std::getenv("TZ");
  // The offsets below hold only for this zone, so under another TZ the test is skipped, not
  // failed.
  if (!zone || std::string(zone) != "EST5EDT,M3.2.0,M11.1.0") GTEST_SKIP() << "needs TZ=EST5EDT,M3.2.0,M11.1.0";
  // The local reading is taken between two system readings, which bound the moment it belongs to.
  const sys_seconds before = floor<seconds>(system_clock::now());
  const LocalReading local = ReadLocalClock();
  const sys_seconds after = floor<seconds>(system_clock::now());
  // Treating the local fields as if they were UTC makes the difference from the real UTC equal to
  // the zone's offset: at 12:00 UTC in winter the local 07:00 gives -18000 s, or -5 hours.
  const sys_seconds asIfUtc = sys_days(year{local.year} / local.month / local.day) + hours{local.hour} +
                              minutes{local.minute} + seconds{local.second};
  const auto offset = asIfUtc - before;
  // The reading may be later than the first system reading by up to the time that passed between
  // the two, so that much is allowed above the exact offset and nothing below it.
  const auto within = [&](hours shift) { return offset >= shift && offset <= shift + (after - before); };
  EXPECT_TRUE(within(-hours{5}) || within(-hours{4}))
      << "local reading " << LocalTimeText(local) << " is " << offset.count() << " s from UTC";
}

}  // namespace
}  // namespace didada
