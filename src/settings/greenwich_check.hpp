#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/greenwich_clock.hpp"

namespace didada {

// Both calendar readings of one instant: the local one the station's clock works from, and the
// system's UTC one to hold its Greenwich text against.
struct ClockReadings {
  LocalReading local;
  LocalReading utc;
};

// One reading of the system clock (localtime_r and gmtime_r of the same second).
ClockReadings ReadClocks();

// A whole-hour correction that would bring the station's Greenwich text into line with UTC.
struct GreenwichAdvice {
  int hoursOff = 0;          // UTC minus the Greenwich text, in whole hours (never 0)
  std::string timeZoneText;  // the "ЧасПояс" text to set, e.g. "-3" (Windows-1251 digits)
  std::string text;          // the advice for the window, Windows-1251
};

// Holds the Greenwich text the station shows for `readings.local` and the correction
// `timeZoneText` against `readings.utc`. nullopt while they agree within a minute, and when no
// whole-hour correction (the only kind the clock's arithmetic applies) would make them closer.
// Pure: the time is passed in.
std::optional<GreenwichAdvice> CheckGreenwich(const ClockReadings& readings, std::string_view timeZoneText);

}  // namespace didada
