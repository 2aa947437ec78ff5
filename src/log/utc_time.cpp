/*
 * Converts between seconds since 1970 and calendar dates with integer arithmetic. The text writers
 * all go through SplitUtc, which separates whole days from the time of day and turns the days into
 * a date. Parsing goes the other way: ParseUtcDateTime checks the text's shape and digits, then
 * JoinUtc checks the ranges and adds up the seconds.
 */
#include "log/utc_time.hpp"

#include <charconv>
#include <cstdio>

namespace didada {
namespace {

constexpr std::int64_t kDay = 86'400;

// Days from 1970-01-01 to year-month-day, and back (Howard Hinnant's civil algorithms).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last: 2024-02-29 belongs to year 2023
  // here.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before each month: 0, 31, 61, 92
  // and so on.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146,097 days; 719,468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146'097 + doe - 719'468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719'468;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  // Leap days are taken out before dividing by 365. The last term keeps the era's final day,
  // 146,096, in year 399 instead of 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months 10 and 11 are January and February, so the line below moves them into the next calendar
  // year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1..12, since it indexes the table.
int DaysInMonth(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Signs and spaces are refused; an empty text gives 0. Callers pass at most four digits, so the
// value can't overflow.
std::optional<int> Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

UtcParts SplitUtc(std::int64_t seconds) {
  std::int64_t days = seconds / kDay;
  std::int64_t rest = seconds % kDay;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
  // 86,399 seconds left, 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  UtcParts parts;
  CivilFromDays(days, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(rest / 3600);
  parts.minute = static_cast<int>(rest / 60 % 60);
  parts.second = static_cast<int>(rest % 60);
  return parts;
}

std::optional<std::int64_t> JoinUtc(const UtcParts& p) {
  // The month is tested before DaysInMonth uses it.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month)) return std::nullopt;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) return std::nullopt;
  return DaysFromCivil(p.year, p.month, p.day) * kDay + p.hour * 3600 + p.minute * 60 + p.second;
}

std::string UtcDateText(std::int64_t seconds) {
  const UtcParts p = SplitUtc(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", p.year, p.month, p.day);
  return text;
}

std::string UtcTimeText(std::int64_t seconds) {
  const UtcParts p = SplitUtc(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", p.hour, p.minute, p.second);
  return text;
}

std::string UtcDisplayText(std::int64_t seconds) {
  const UtcParts p = SplitUtc(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return text;
}

std::optional<std::int64_t> ParseUtcDateTime(std::string_view date, std::string_view time) {
  // Fixed lengths keep every substr below in range.
  if (date.size() != 8 || (time.size() != 4 && time.size() != 6)) return std::nullopt;
  const auto year = Digits(date.substr(0, 4));
  const auto month = Digits(date.substr(4, 2));
  const auto day = Digits(date.substr(6, 2));
  const auto hour = Digits(time.substr(0, 2));
  const auto minute = Digits(time.substr(2, 2));
  // Without seconds the minute's start is meant: "1234" is 12:34:00.
  const auto second = time.size() == 6 ? Digits(time.substr(4, 2)) : std::optional<int>(0);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The format's dates start in 1930.
  if (*year < 1930) return std::nullopt;
  // "20230229" has valid digits but is refused here, as 2023 has no 29 February.
  return JoinUtc({*year, *month, *day, *hour, *minute, *second});
}

}  // namespace didada
