#include "settings/greenwich_check.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "text/cp1251_literal.hpp"
#include "text/number.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::int64_t kToleranceSeconds = 60;
constexpr std::int64_t kSecondsPerHour = 3600;

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::int64_t SecondsOf(const LocalReading& r) {
  return DaysFromCivil(r.year, r.month, r.day) * 86400 + r.hour * 3600 + r.minute * 60 + r.second;
}

// The fields of DD:MM:YYYY__HH:mm:ss; nullopt for any other text.
std::optional<LocalReading> ParseClockText(std::string_view text) {
  if (text.size() != 20 || text.substr(10, 2) != "__") return std::nullopt;
  const auto field = [&](std::size_t at, std::size_t length, int& out) {
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + length, out);
    return error == std::errc() && end == begin + length;
  };
  LocalReading r{};
  if (!field(0, 2, r.day) || !field(3, 2, r.month) || !field(6, 4, r.year) || !field(12, 2, r.hour) ||
      !field(15, 2, r.minute) || !field(18, 2, r.second)) {
    return std::nullopt;
  }
  return r;
}

}  // namespace

ClockReadings ReadClocks() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  std::tm utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  const auto reading = [](const std::tm& t) {
    return LocalReading{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  };
  return {reading(local), reading(utc)};
}

std::optional<GreenwichAdvice> CheckGreenwich(const ClockReadings& readings, std::string_view timeZoneText) {
  const std::optional<LocalReading> shown = ParseClockText(GreenwichTimeText(readings.local, timeZoneText));
  if (!shown) return std::nullopt;
  const std::int64_t off = SecondsOf(readings.utc) - SecondsOf(*shown);
  if (std::llabs(off) <= kToleranceSeconds) return std::nullopt;
  const std::int64_t hours = (off + (off >= 0 ? 1 : -1) * kSecondsPerHour / 2) / kSecondsPerHour;
  // Only a correction that makes them agree is offered: a clock off by minutes, or a zone off by
  // a half hour, is not the correction's fault and no whole hour would mend it.
  if (hours == 0 || std::llabs(off - hours * kSecondsPerHour) > kToleranceSeconds) return std::nullopt;
  // The clock applies the correction rounded to the hour together with the local hour.
  const std::int64_t corrected = RoundHalfEven(TextToReal(timeZoneText)) + hours;
  GreenwichAdvice advice;
  advice.hoursOff = static_cast<int>(hours);
  advice.timeZoneText = std::to_string(corrected);
  advice.text = std::string("Гринвичское время расходится с UTC системы на "_w) + std::to_string(std::llabs(hours)) +
                std::string(" ч: поставить ЧасПояс = "_w) + advice.timeZoneText + "?";
  return advice;
}

}  // namespace didada
