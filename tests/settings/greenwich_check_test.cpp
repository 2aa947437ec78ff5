/*
 * Checks the advice given when the station's Greenwich time, worked out from the local clock and
 * the time zone field, disagrees with the system's UTC. Each table row gives both readings, the
 * field's text and the expected advice, with an empty string for none. Where advice is due, the
 * test feeds the advised zone back into the check and expects silence. The last test does the same
 * with the real clocks of the machine.
 */
#include "settings/greenwich_check.hpp"

#include <gtest/gtest.h>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;

struct CheckCase {
  const char* name;
  LocalReading local;
  const char* timeZone;  // UTF-8, the "ЧасПояс" field
  LocalReading utc;
  const char* advice;  // UTF-8; "" = none
};

// The advice names the gap as it stands but offers the whole correction, not the gap. With "+2",
// 12:00 becomes 14:00 against 10:00 UTC, a gap of 4 hours, yet the cure is 10 - 12 = -2. "3,5" is
// read as 35, so 12:00 becomes 23:00 the next day, 38 hours past 09:00, and the cure is -3. A gap
// of 5 minutes or of 5 and a half hours has no whole-hour cure and gives no advice.
const CheckCase kCases[] = {
    {"MoscowWithTheInitialField",
     {2026, 12, 24, 23, 30, 5},
     "ЧасПояс",
     {2026, 12, 24, 20, 30, 5},
     "Гринвичское время расходится с UTC системы на 3 ч: поставить ЧасПояс = -3?"},
    {"MoscowSet", {2026, 12, 24, 23, 30, 5}, "-3", {2026, 12, 24, 20, 30, 5}, ""},
    {"NewYorkAcrossMidnightAndTheYear",
     {2026, 12, 31, 19, 0, 0},
     "",
     {2027, 1, 1, 0, 0, 0},
     "Гринвичское время расходится с UTC системы на 5 ч: поставить ЧасПояс = 5?"},
    {"AWrongSignIsMended",
     {2026, 6, 1, 12, 0, 0},
     "+2",
     {2026, 6, 1, 10, 0, 0},
     "Гринвичское время расходится с UTC системы на 4 ч: поставить ЧасПояс = -2?"},
    {"AFieldReadAsAnotherNumber",
     {2026, 6, 1, 12, 0, 0},
     "3,5",
     {2026, 6, 1, 9, 0, 0},
     "Гринвичское время расходится с UTC системы на 38 ч: поставить ЧасПояс = -3?"},
    {"WithinAMinute", {2026, 6, 1, 12, 0, 50}, "0", {2026, 6, 1, 12, 0, 0}, ""},
    {"AClockMinutesOffIsNoZoneMatter", {2026, 6, 1, 12, 5, 0}, "0", {2026, 6, 1, 12, 0, 0}, ""},
    {"AHalfHourZoneHasNoWholeHourCure", {2026, 6, 2, 2, 0, 0}, "0", {2026, 6, 1, 20, 30, 0}, ""},
    {"LeapDay",
     {2028, 2, 29, 1, 0, 0},
     "0",
     {2028, 2, 28, 22, 0, 0},
     "Гринвичское время расходится с UTC системы на 3 ч: поставить ЧасПояс = -3?"},
};

class GreenwichCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(GreenwichCheckTest, OffersTheCorrectionThatMakesTheClockAgreeWithUtc) {
  const CheckCase& c = GetParam();
  const std::optional<GreenwichAdvice> advice = CheckGreenwich({c.local, c.utc}, W(c.timeZone));
  if (std::string(c.advice).empty()) {
    EXPECT_FALSE(advice) << U(advice->text);
    return;
  }
  ASSERT_TRUE(advice);
  EXPECT_EQ(U(advice->text), c.advice);
  // Set as advised, the clock agrees.
  EXPECT_FALSE(CheckGreenwich({c.local, c.utc}, advice->timeZoneText));
}

INSTANTIATE_TEST_SUITE_P(Table, GreenwichCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GreenwichCheck, TheSystemsOwnReadingsAreOneInstant) {
  // Whatever the zone the tests run in, the station set to the system's own offset agrees.
  const ClockReadings now = ReadClocks();
  const std::optional<GreenwichAdvice> advice = CheckGreenwich(now, "0");
  if (!advice) return;  // a zone of whole hours equal to 0, or a zone of half hours
  EXPECT_FALSE(CheckGreenwich(now, advice->timeZoneText));
}

}  // namespace
}  // namespace didada
