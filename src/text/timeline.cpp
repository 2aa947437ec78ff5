/*
 * Turns timeline text into runs one line at a time and gives up at the first bad line. Each line
 * loses its comment and outer blanks, then is split into a word, a number and a unit, which
 * FindUnit matches only among the units of the requested kind. The running total is checked before
 * a run is stored, so the returned lengths never sum to more than maxTotal.
 */
#include "text/timeline.hpp"

#include <algorithm>
#include <charconv>

namespace didada {
namespace {

struct UnitRow {
  TimelineUnits units;
  std::string_view name;  // as written after the number
  std::uint64_t scale;    // counts of the units' base per one of this unit
};

// Looked up in this order; an empty name is a number without a unit.
constexpr UnitRow kUnits[] = {
    {TimelineUnits::Duration, "us", 1},
    {TimelineUnits::Duration, "ms", 1000},
    {TimelineUnits::Passes, "", 1},
};

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

const UnitRow* FindUnit(TimelineUnits units, std::string_view name) {
  for (const UnitRow& row : kUnits) {
    if (row.units == units && row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

Result<std::vector<TimelineRun>, TimelineError> ParseTimeline(std::string_view text, TimelineUnits units,
                                                              std::uint64_t maxTotal) {
  std::vector<TimelineRun> runs;
  std::uint64_t total = 0;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t lineEnd = text.find('\n');
    const std::string_view rawLine = text.substr(0, lineEnd);
    text = lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);

    std::string_view line = Trim(rawLine.substr(0, rawLine.find('#')));
    if (line.empty()) continue;
    // Uses rawLine, so the reported text still includes the comment that was cut from line.
    const auto fail = [&](TimelineFault fault) { return TimelineError{lineNumber, fault, Trim(rawLine)}; };

    const std::size_t wordEnd = std::min(line.find_first_of(kBlanks), line.size());
    const std::string_view word = line.substr(0, wordEnd);
    if (word != "mark" && word != "space") return fail(TimelineFault::NotMarkOrSpace);
    line = Trim(line.substr(wordEnd));

    std::uint64_t count = 0;
    const auto [numberEnd, numberError] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (numberError == std::errc::result_out_of_range) return fail(TimelineFault::TooLong);
    if (numberError != std::errc{} || count == 0) return fail(TimelineFault::BadLength);
    // All that follows the digits must be the unit: "60 ms" leaves "ms", but "1.5ms" leaves ".5ms"
    // and fails.
    const UnitRow* unit = FindUnit(units, Trim(line.substr(static_cast<std::size_t>(numberEnd - line.data()))));
    if (unit == nullptr) return fail(TimelineFault::BadLength);
    // Dividing the room left keeps count * scale from overflowing. With maxTotal 100000 and total
    // 60000, 41ms fails because 41 > 40000 / 1000.
    if (count > (maxTotal - total) / unit->scale) return fail(TimelineFault::TooLong);
    const std::uint64_t length = count * unit->scale;
    total += length;
    runs.push_back({word == "mark", length});
  }
  return runs;
}

}  // namespace didada
