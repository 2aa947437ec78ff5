#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "port/port.hpp"

namespace didada::testing {

// Stand-ins for the receiver, keyer and frequency counter that write what they are asked to do
// into one shared list, so that the order within a pass shows.
using CallLog = std::vector<std::string>;

// Line levels for scripts: no signal, a signal, each with the counter's line high.
inline constexpr LineLevels kIdle{false, false};
inline constexpr LineLevels kSignal{true, false};
inline constexpr LineLevels kIdleCounter{false, true};
inline constexpr LineLevels kSignalCounter{true, true};

// A polled port whose levels follow a script, one per read; the last entry repeats.
class ScriptedPort final : public Port {
 public:
  ScriptedPort(CallLog& log, std::vector<std::optional<LineLevels>> levels) : log_(log), levels_(std::move(levels)) {}
  void SetKeyingLine(bool keyDown) override { log_.push_back(keyDown ? "write 1" : "write 0"); }
  std::optional<LineLevels> ReadLevels() override {
    const auto levels = levels_.at(std::min(reads_, levels_.size() - 1));
    ++reads_;
    return levels;
  }
  bool Polled() const override { return true; }
  void OnLoopStart(std::chrono::steady_clock::time_point) override { log_.push_back("start"); }

 private:
  CallLog& log_;
  std::vector<std::optional<LineLevels>> levels_;
  std::size_t reads_ = 0;
};

struct FakeReceiver {
  CallLog& log;
  std::int64_t dotEstimate = 1600;
  void OnSignalChange(int level) { log.push_back("signal " + std::to_string(level)); }
  void OnTimingTick() { log.push_back("tick"); }
  std::int64_t DotEstimate() const { return dotEstimate; }
};

struct FakeKeyer {
  CallLog& log;
  std::deque<std::optional<bool>> units;  // what each pass returns; nothing once empty
  std::optional<bool> OnPass(std::int64_t dotEstimate) {
    log.push_back("keyer " + std::to_string(dotEstimate));
    if (units.empty()) return std::nullopt;
    const std::optional<bool> unit = units.front();
    units.pop_front();
    return unit;
  }
};

struct FakeFrequency {
  CallLog& log;
  void OnLevelChange() { log.push_back("level"); }
};

}  // namespace didada::testing
