#include "settings/greenwich_clock.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "text/cp1251_literal.hpp"
#include "text/number.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// Days of the year before the first day of each month.
constexpr std::array<int, 12> kMonthStartCommon = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int, 12> kMonthStartLeap = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Day and month of each 0-based day of the year, as the four-character day-month table gives
// them (0101, 0201, …, 3112); the leap table differs only by the entry 2902.
struct DayMonth {
  int day;
  int month;
};

template <bool Leap>
constexpr auto MakeDayMonthTable() {
  constexpr std::array<int, 12> kLengths = {31, Leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::array<DayMonth, Leap ? 366 : 365> table{};
  std::size_t k = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= kLengths[static_cast<std::size_t>(month - 1)]; ++day) table[k++] = {day, month};
  }
  return table;
}

constexpr auto kDayMonthCommon = MakeDayMonthTable<false>();
constexpr auto kDayMonthLeap = MakeDayMonthTable<true>();

static_assert(kDayMonthLeap[59].day == 29 && kDayMonthLeap[59].month == 2);
static_assert(kDayMonthCommon[59].day == 1 && kDayMonthCommon[59].month == 3);
static_assert(kDayMonthCommon[364].day == 31 && kDayMonthCommon[364].month == 12);

// Far beyond any date the clock is meant for, yet far inside what an int64_t holds, so that
// a correction like "1e300" gives a meaningless text instead of an overflow.
constexpr double kHourLimit = 1e15;

void AppendTwoDigits(std::string& out, std::int64_t value) {
  if (value >= 0 && value < 10) out += '0';
  out += std::to_string(value);
}

std::string Layout(std::int64_t day, std::int64_t month, std::int64_t year, std::int64_t hour, int minute, int second) {
  std::string out;
  out.reserve(20);
  AppendTwoDigits(out, day);
  out += ':';
  AppendTwoDigits(out, month);
  out += ':';
  out += std::to_string(year);
  out += "__";
  AppendTwoDigits(out, hour);
  out += ':';
  AppendTwoDigits(out, minute);
  out += ':';
  AppendTwoDigits(out, second);
  return out;
}

}  // namespace

LocalReading ReadLocalClock() {
  // Not time(): on Linux it reads the kernel's coarse clock, which just after a second begins
  // can still give the last one, so this reading could lag the station's precise clock.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string GreenwichTimeText(const LocalReading& local, std::string_view timeZoneText) {
  const double zone = TextToReal(timeZoneText);
  const std::int64_t y = local.year;
  // A month outside 1..12 only comes from a broken clock; it must not index past the table.
  const auto monthIndex = static_cast<std::size_t>(std::clamp(local.month, 1, 12) - 1);
  const int monthStart = (y % 4 == 0 ? kMonthStartLeap : kMonthStartCommon)[monthIndex];

  // div and mod truncate toward zero, as in C++.
  const std::int64_t localDays = ((y - 2001) / 4) * 1461 + ((y - 2001) % 4) * 365 + local.day - 1 + monthStart;
  double hoursReal = static_cast<double>(localDays) * 24.0 + local.hour + zone;
  if (!(hoursReal >= -kHourLimit)) hoursReal = -kHourLimit;  // also catches NaN
  if (hoursReal > kHourLimit) hoursReal = kHourLimit;
  const std::int64_t hoursSince2001 = RoundHalfEven(hoursReal);

  const std::int64_t days = hoursSince2001 / 24;
  const std::int64_t hour = hoursSince2001 % 24;
  const std::int64_t cycle = days / 1461;
  const std::int64_t dayOfCycle = days % 1461;
  std::int64_t yearInCycle;
  std::int64_t dayOfYear;
  if (dayOfCycle == 1460) {
    yearInCycle = 3;
    dayOfYear = 365;
  } else {
    yearInCycle = dayOfCycle / 365;
    dayOfYear = dayOfCycle % 365;
  }
  const std::int64_t year = cycle * 4 + yearInCycle + 2001;

  // Before 2001 the remainders turn negative; clamp so the lookup stays inside the table.
  DayMonth dm;
  if (yearInCycle == 3) {
    dm = kDayMonthLeap[static_cast<std::size_t>(std::clamp<std::int64_t>(dayOfYear, 0, 365))];
  } else {
    dm = kDayMonthCommon[static_cast<std::size_t>(std::clamp<std::int64_t>(dayOfYear, 0, 364))];
  }
  return Layout(dm.day, dm.month, year, hour, local.minute, local.second);
}

std::string LocalTimeText(const LocalReading& local) {
  return Layout(local.day, local.month, local.year, local.hour, local.minute, local.second);
}

std::string_view GreenwichCaptionBeforeFirstTick() { return "Гринвичское время"_w; }

std::string_view LocalCaptionBeforeFirstTick() { return "Системное время"_w; }

GreenwichClock::GreenwichClock()
    : greenwich_(GreenwichCaptionBeforeFirstTick()), local_(LocalCaptionBeforeFirstTick()) {}

void GreenwichClock::Tick(const LocalReading& local, std::string_view timeZoneText) {
  greenwich_ = GreenwichTimeText(local, timeZoneText);
  local_ = LocalTimeText(local);
}

}  // namespace didada
