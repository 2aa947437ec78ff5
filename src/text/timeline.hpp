#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace didada {

// The grammar of a received-signal timeline, one run per line: `mark N<unit>` (signal present)
// or `space N<unit>`, N a whole number above zero, blanks allowed before the unit; text from
// `#` to the line end is a comment, blank lines are skipped, CR LF line ends are fine. The
// replay port reads durations (`mark 60ms`), the command-line receiver loop passes (`mark 60`).
enum class TimelineUnits {
  Duration,  // us or ms, counted in microseconds
  Passes,    // no unit, counted in station-loop passes
};

struct TimelineRun {
  bool mark = false;
  std::uint64_t length = 0;  // microseconds or passes, as the units say
};

enum class TimelineFault {
  NotMarkOrSpace,  // the line does not start with `mark` or `space`
  BadLength,       // no whole number above zero, or a unit the grammar does not know
  TooLong,         // the run, or the whole timeline up to it, exceeds the caller's limit
};

struct TimelineError {
  std::size_t line = 0;  // from 1
  TimelineFault fault = TimelineFault::BadLength;
  std::string_view text;  // the offending line as written, trimmed; a view into the input
};

// The whole timeline, or its first malformed line. `maxTotal` bounds the sum of all lengths
// (in the units' own count), so a caller that steps through the runs never meets an endless one.
Result<std::vector<TimelineRun>, TimelineError> ParseTimeline(std::string_view text, TimelineUnits units,
                                                              std::uint64_t maxTotal);

}  // namespace didada
