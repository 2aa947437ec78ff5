#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace didada {

// A UTC moment, seconds since 1970-01-01 00:00, split into its calendar parts. Pure
// arithmetic on the proleptic Gregorian calendar: no time zone, no locale, no clock.
struct UtcParts {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

UtcParts SplitUtc(std::int64_t seconds);
// Nullopt when a part is out of its range (month 13, 31 April, 24:00, …).
std::optional<std::int64_t> JoinUtc(const UtcParts& parts);

// "YYYYMMDD" and "HHMMSS", as the exchange format writes them.
std::string UtcDateText(std::int64_t seconds);
std::string UtcTimeText(std::int64_t seconds);
// "YYYY-MM-DD HH:MM:SS", for lists.
std::string UtcDisplayText(std::int64_t seconds);
// "YYYYMMDD" with "HHMM" or "HHMMSS"; nullopt for anything else.
std::optional<std::int64_t> ParseUtcDateTime(std::string_view date, std::string_view time);

}  // namespace didada
