#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "port/port.hpp"
#include "port/port_error.hpp"

namespace didada {

// One line of a timing file: `mark 60ms` (signal present) or `space 700us`.
struct ReplayRun {
  bool mark = false;
  std::chrono::microseconds length{0};
};

struct ReplayParseError {
  std::size_t line = 0;  // from 1
  std::string reason;    // Windows-1251
  std::string text;      // the offending line as written, shortened
};

// A whole timing file: one run per line, `mark D` or `space D` with D a positive whole number
// followed by `us` or `ms` (blanks allowed before the unit); blank lines and `#` comments are
// skipped, CR LF line ends are fine. The first malformed line is the error.
Result<std::vector<ReplayRun>, ReplayParseError> ParseReplayTiming(std::string_view text);

// The received signal replayed from a timing file in real time from the loop's start: a
// signal during a mark, none during a space, the frequency counter's line low. Before the
// start and after the last run the line is a space. Each change is handed over timed, so the
// loop applies it at its own pass without polling. The keying line goes nowhere.
class ReplayPort final : public Port {
 public:
  using Clock = std::chrono::steady_clock;

  // Reads and parses the whole file now; the error is a PortError of kind ReplayFile naming
  // the file and, for a malformed line, its number.
  static PortResult<ReplayPort> Open(const std::filesystem::path& file);

  explicit ReplayPort(const std::vector<ReplayRun>& runs);

  void SetKeyingLine(bool /*keyDown*/) override {}
  void OnLoopStart(Clock::time_point start) override;
  // The level at the start, then every change at its time; nothing before the start.
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override;

  // True while a mark is replayed at `now`. Cheap when `now` only moves forward (one
  // comparison with the end of the current run); going back in time searches again.
  bool SignalAt(Clock::time_point now);

 private:
  struct Segment {
    Clock::duration end;  // since the start
    bool mark;
  };

  void Enter(std::size_t index);

  std::vector<Segment> segments_;  // neighbouring runs of one level merged
  bool started_ = false;
  Clock::time_point start_;
  std::size_t current_ = 0;
  Clock::time_point currentBegin_;
  Clock::time_point currentEnd_;
  std::size_t handedOver_ = 0;  // changes NextTimedLevels has given: 0 is the start's level
};

// The received signal replayed pass by pass instead of in real time: every ReadLevels is one
// pass of the station loop, and a run of N passes gives N reads of its level (a signal for a
// mark, none for a space, the counter's line low). After the last run the line is a space. Drives
// the station loop outside real time (the command-line receiver, tests); the keying line goes
// nowhere.
class PassReplayPort final : public Port {
 public:
  struct Run {
    bool mark = false;
    std::uint64_t passes = 0;
  };
  explicit PassReplayPort(std::vector<Run> runs);

  void SetKeyingLine(bool /*keyDown*/) override {}
  std::optional<LineLevels> ReadLevels() override;
  bool Polled() const override { return true; }

  // Reads still to come until the last run is over.
  std::uint64_t PassesLeft() const { return left_; }

 private:
  std::vector<Run> runs_;
  std::size_t current_ = 0;
  std::uint64_t takenInRun_ = 0;
  std::uint64_t left_ = 0;
};

}  // namespace didada
