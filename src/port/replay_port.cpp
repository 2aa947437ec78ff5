/*
 * Replays a received signal from a list of runs, by the clock in ReplayPort and by read count in
 * PassReplayPort. ReplayPort::Open reads the file, ParseReplayTiming turns it into runs, and the
 * constructor converts their lengths to end times counted from the start. OnLoopStart has to fix
 * that start before any signal appears. SignalAt and NextTimedLevels then walk the same segments
 * with separate positions, so using one does not advance the other.
 */
#include "port/replay_port.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "port/system_reason.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"
#include "text/timeline.hpp"

namespace didada {
namespace {

using namespace didada::literals;
using std::chrono::microseconds;

// A replay longer than this is surely a mistake; it also keeps every sum far from overflow.
constexpr std::uint64_t kMaxTotalMicroseconds = 1'000'000'000'000'000;  // about 31 years
// Guards against replay:/dev/zero and the like.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kShownLineBytes = 60;

constexpr std::string_view kLine = "строка "_w;

std::string ShownLine(std::string_view line) {
  // The limit counts bytes before conversion, so 60 bytes of UTF-8 hold about 30 Cyrillic letters.
  std::string shown = Utf8ToCp1251Dropping(line.substr(0, kShownLineBytes));
  if (line.size() > kShownLineBytes) shown += "...";
  return shown;
}

std::string_view FaultReason(TimelineFault fault) {
  switch (fault) {
    case TimelineFault::NotMarkOrSpace:
      return "ожидается mark или space"_w;
    case TimelineFault::BadLength:
      return "ожидается длительность: целое число больше нуля и us или ms"_w;
    case TimelineFault::TooLong:
      break;
  }
  return "слишком большая длительность"_w;
}

}  // namespace

Result<std::vector<ReplayRun>, ReplayParseError> ParseReplayTiming(std::string_view text) {
  // The limit of 10^15 microseconds is 10^18 nanoseconds, which still fits a signed 64-bit count
  // (about 9.2 * 10^18).
  auto parsed = ParseTimeline(text, TimelineUnits::Duration, kMaxTotalMicroseconds);
  if (!parsed) {
    const TimelineError& error = parsed.error();
    return ReplayParseError{error.line, std::string(FaultReason(error.fault)), ShownLine(error.text)};
  }
  std::vector<ReplayRun> runs;
  for (const TimelineRun& run : *parsed) {
    runs.push_back({run.mark, microseconds(static_cast<std::int64_t>(run.length))});
  }
  return runs;
}

PortResult<ReplayPort> ReplayPort::Open(const std::filesystem::path& file) {
  const std::string shownName = Utf8ToCp1251Dropping(file.string());
  const auto systemFailure = [&](const char* operation, int errorNumber) {
    return PortError{shownName, SystemReason(errorNumber, SystemReasonKind::File),
                     SystemErrorDetail(operation, errorNumber), PortErrorKind::ReplayFile};
  };

  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return systemFailure("open", errno);
  std::string content;
  char buffer[1 << 16];
  bool tooLarge = false;
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    // Checked before appending, so the content never grows past the limit and an endless source
    // stops the loop.
    if (content.size() + got > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
    content.append(buffer, got);
  }
  // errno is saved before fclose, which may change it.
  const int readError = std::ferror(stream) ? errno : 0;
  std::fclose(stream);
  if (readError != 0) return systemFailure("read", readError);
  if (tooLarge) return PortError{shownName, std::string("файл больше 64 МБ"_w), {}, PortErrorKind::ReplayFile};

  auto parsed = ParseReplayTiming(content);
  if (!parsed) {
    const ReplayParseError& error = parsed.error();
    std::string detail = std::string(kLine) + std::to_string(error.line) + ": " + error.text;
    return PortError{shownName, error.reason, std::move(detail), PortErrorKind::ReplayFile};
  }
  return std::make_unique<ReplayPort>(*parsed);
}

ReplayPort::ReplayPort(const std::vector<ReplayRun>& runs) {
  Clock::duration end{0};
  for (const ReplayRun& run : runs) {
    end += run.length;
    // Extends the last segment instead of adding one of the same level: mark 60ms, mark 40ms,
    // space 100ms become a mark ending at 100 ms and a space ending at 200 ms. NextTimedLevels
    // counts on this alternation.
    if (!segments_.empty() && segments_.back().mark == run.mark) {
      segments_.back().end = end;
    } else {
      segments_.push_back({end, run.mark});
    }
  }
}

void ReplayPort::OnLoopStart(Clock::time_point start) {
  start_ = start;
  started_ = true;
  Enter(0);
}

// An index equal to the number of segments stands for the idle line after the last run. Its end is
// the largest time point, which stops the loop in SignalAt; an empty list is idle from index 0.
void ReplayPort::Enter(std::size_t index) {
  current_ = index;
  currentBegin_ = index == 0 ? start_ : start_ + segments_[index - 1].end;
  currentEnd_ = index < segments_.size() ? start_ + segments_[index].end : Clock::time_point::max();
}

bool ReplayPort::SignalAt(Clock::time_point now) {
  if (!started_ || now < start_) return false;
  // A time before the current segment restarts from the first one, and the loop below walks
  // forward again.
  if (now < currentBegin_) Enter(0);
  while (now >= currentEnd_) Enter(current_ + 1);
  return current_ < segments_.size() && segments_[current_].mark;
}

std::optional<TimedLevels> ReplayPort::NextTimedLevels(std::int64_t untilNs) {
  if (!started_) return std::nullopt;
  // Change i (from 0) begins segment i; the one after the last segment is the idle line, and
  // comes only when the last segment is a mark (merged segments alternate).
  const std::size_t changes = segments_.empty() ? 1 : segments_.size() + (segments_.back().mark ? 1 : 0);
  // For a mark of 100 ms alone there are two changes, on at 0 and off at 100 ms. Adding a space
  // after it still gives two, as the line is already idle when the space ends. An empty list gives
  // one, the idle level at the start.
  if (handedOver_ >= changes) return std::nullopt;
  const Clock::time_point at = handedOver_ == 0 ? start_ : start_ + segments_[handedOver_ - 1].end;
  const std::int64_t atNs = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  // A change that is not yet due leaves handedOver_ as it is, so a later call offers it again.
  if (atNs > untilNs) return std::nullopt;
  const bool mark = handedOver_ < segments_.size() && segments_[handedOver_].mark;
  ++handedOver_;
  return TimedLevels{atNs, LineLevels{mark, false}};
}

PassReplayPort::PassReplayPort(std::vector<Run> runs) : runs_(std::move(runs)) {
  // Iterates over the member because the parameter has been moved from.
  for (const Run& run : runs_) left_ += run.passes;
}

std::optional<LineLevels> PassReplayPort::ReadLevels() {
  // A loop rather than a single test, so runs of zero passes are skipped, even several in a row.
  // Mark 2, space 0, mark 1 gives three reads with a signal and then idle ones.
  while (current_ < runs_.size() && takenInRun_ == runs_[current_].passes) {
    ++current_;
    takenInRun_ = 0;
  }
  // Past the end left_ is no longer decremented, so it stays at 0 instead of wrapping around.
  if (current_ == runs_.size()) return LineLevels{};
  ++takenInRun_;
  --left_;
  return LineLevels{runs_[current_].mark, false};
}

}  // namespace didada
