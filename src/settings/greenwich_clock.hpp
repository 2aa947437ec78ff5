#pragma once

#include <string>
#include <string_view>

namespace didada {

// One reading of the local calendar clock: month 1..12, day 1..31, hour 0..23.
struct LocalReading {
  int year, month, day, hour, minute, second;
};

// One reading of the local system clock (localtime_r).
LocalReading ReadLocalClock();

// DD:MM:YYYY__HH:mm:ss for local time plus the correction `timeZoneText` (hours, read by
// TextToReal). The date arithmetic counts whole hours from 2001-01-01 00:00 in a four-year
// cycle, without the system's time-zone data; it is right for the years 2001..2099 only.
// Outside that range the text is meaningless but always built safely.
std::string GreenwichTimeText(const LocalReading& local, std::string_view timeZoneText);

// The local reading in the same layout, DD:MM:YYYY__hh:mm:ss.
std::string LocalTimeText(const LocalReading& local);

// The captions of the two time labels before the clock's first tick (Windows-1251). A journal
// entry made before that tick carries the Greenwich caption in place of the time.
std::string_view GreenwichCaptionBeforeFirstTick();  // "Гринвичское время"
std::string_view LocalCaptionBeforeFirstTick();      // "Системное время"

// The clock's two captions as the settings dialog shows them. GUI thread only: ticked once a
// second by the dialog's timer, whether the dialog is shown or hidden.
class GreenwichClock {
 public:
  GreenwichClock();
  // Both texts from the same reading.
  void Tick(const LocalReading& local, std::string_view timeZoneText);
  const std::string& GreenwichText() const { return greenwich_; }
  const std::string& LocalText() const { return local_; }

 private:
  std::string greenwich_;
  std::string local_;
};

}  // namespace didada
