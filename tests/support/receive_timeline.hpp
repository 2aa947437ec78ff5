#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "port/port.hpp"
#include "receive/receive_event.hpp"
#include "receive/receive_line.hpp"
#include "receive/receiver.hpp"
#include "text/language_mode.hpp"

namespace didada::testing {

// One run of constant signal level, in station-loop passes.
struct SignalRun {
  int level;  // 0 = mark (signal present), 1 = space
  std::int64_t passes;
};
inline SignalRun Mark(std::int64_t passes) { return {0, passes}; }
inline SignalRun Space(std::int64_t passes) { return {1, passes}; }

// Plays runs into a receiver pass by pass through the real station loop, on a polled port that
// holds the run's level: the loop's first-read rule and its order within a pass are the
// station's own. Nothing is keyed and the frequency counter is not looked at.
//
// Every timeline is also played into a second receiver through a second loop in its steps
// (each change timed at its pass, the passes in between run in one step, as the worker runs
// them after a sleep), and after every run the two receivers must be in the same state: the
// steps give pass for pass what single passes give, on every timeline a test plays.
class ReceiveTimeline {
 public:
  explicit ReceiveTimeline(Receiver& receiver)
      : receiver_(receiver),
        loop_(port_, receiver, keyer_, frequency_, passes_),
        steppedReceiver_(steppedSink_),
        steppedLoop_(steppedPort_, steppedReceiver_, steppedKeyer_, frequency_, steppedPasses_) {
    steppedLoop_.Begin(kT0);
  }

  void Play(SignalRun run) {
    port_.levels.signal = run.level == 0;
    for (std::int64_t pass = 0; pass < run.passes; ++pass) loop_.RunPass();
    if (run.passes > 0) steppedPort_.changes.push_back({steppedLoop_.PassTimeNs(passesRun_), port_.levels});
    Stepped(run.passes);
  }
  // Keeps the last run's level for `passes` more passes with the receiver's timing tick alone,
  // which is all a station-loop pass does while the level stays the same: for the runs of a
  // billion passes, which the whole loop would take minutes over under the sanitizers.
  void Hold(std::int64_t passes) {
    for (std::int64_t pass = 0; pass < passes; ++pass) receiver_.OnTimingTick();
    Stepped(passes);
  }
  void Play(std::initializer_list<SignalRun> runs) {
    for (const SignalRun& run : runs) Play(run);
  }
  void Play(const std::vector<SignalRun>& runs) {
    for (const SignalRun& run : runs) Play(run);
  }

 private:
  static constexpr std::int64_t kT0 = 1'000'000'000;

  struct LevelPort final : Port {
    void SetKeyingLine(bool) override {}
    std::optional<LineLevels> ReadLevels() override { return levels; }
    bool Polled() const override { return true; }
    LineLevels levels;
  };
  // The same levels, each change timed at the pass it is first read at.
  struct TimedPort final : Port {
    void SetKeyingLine(bool) override {}
    std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
      if (taken == changes.size() || changes[taken].timeNs > untilNs) return std::nullopt;
      return changes[taken++];
    }
    std::vector<TimedLevels> changes;
    std::size_t taken = 0;
  };
  struct Silent {
    std::optional<bool> OnPass(std::int64_t) { return std::nullopt; }
    std::optional<bool> OnPasses(std::int64_t, std::int64_t) { return std::nullopt; }
    void OnIdlePasses(std::int64_t, std::int64_t) {}
    bool HasQueued() const { return false; }
    std::int64_t PassesToNextTick(std::int64_t) const { return Pacer::kNoEdge; }
    std::int64_t PassesToNextEdge(std::int64_t) const { return Pacer::kNoEdge; }
    bool IsBusy() const { return false; }
  };
  struct Uncounted {
    void OnLevelChange() {}
  };
  struct NoEvents final : ReceiveSink {
    void OnReceiveEvent(ReceiveEvent) override {}
  };

  // The stepped loop through the same passes, in two steps when it can, then the comparison.
  void Stepped(std::int64_t passes) {
    if (passes <= 0) return;
    const std::int64_t last = passesRun_ + passes - 1;
    steppedLoop_.RunThrough(passesRun_ + passes / 2);
    steppedLoop_.RunThrough(last);
    passesRun_ = last + 1;
    const bool same = steppedReceiver_.RunPasses() == receiver_.RunPasses() &&
                      steppedReceiver_.Level() == receiver_.Level() &&
                      steppedReceiver_.Thresholds() == receiver_.Thresholds() &&
                      steppedReceiver_.RunHistory() == receiver_.RunHistory() &&
                      steppedReceiver_.DotEstimate() == receiver_.DotEstimate();
    if (!same) {
      ADD_FAILURE() << "the stepped loop differs after pass " << last << ": run " << steppedReceiver_.RunPasses()
                    << " against " << receiver_.RunPasses() << ", level " << steppedReceiver_.Level() << " against "
                    << receiver_.Level();
    }
  }

  Receiver& receiver_;
  LevelPort port_;
  Silent keyer_;
  Uncounted frequency_;
  PassCounter passes_;
  StationLoop<Receiver, Silent, Uncounted> loop_;

  NoEvents steppedSink_;
  Receiver steppedReceiver_;
  TimedPort steppedPort_;
  Silent steppedKeyer_;
  PassCounter steppedPasses_;
  StationLoop<Receiver, Silent, Uncounted> steppedLoop_;
  std::int64_t passesRun_ = 0;
};

// Morse letters as "." and "-", letters parted by one blank, sent with `unit` passes per unit:
// dot 1, dash 3 and element gap 1 unit, `letterGapUnits` between letters. No space follows the
// last element, so the caller plays the pause that ends the word.
inline std::vector<SignalRun> MorseRuns(std::string_view morse, std::int64_t unit, std::int64_t letterGapUnits = 3) {
  std::vector<SignalRun> runs;
  bool pendingGap = false;
  std::int64_t gapUnits = 1;
  for (const char c : morse) {
    if (c == ' ') {
      gapUnits = letterGapUnits;
      continue;
    }
    if (pendingGap) runs.push_back(Space(gapUnits * unit));
    runs.push_back(Mark((c == '-' ? 3 : 1) * unit));
    pendingGap = true;
    gapUnits = 1;
  }
  return runs;
}

// Records every event, and applies them to a receive line the way the station's GUI thread does:
// pieces are appended and decoded, a word gap takes the whole line as one received text.
class RecordingSink final : public ReceiveSink {
 public:
  void OnReceiveEvent(ReceiveEvent event) override {
    events.push_back(event);
    if (event == ReceiveEvent::WordGap) {
      texts.push_back(line.TakeText());
    } else {
      line.AppendPiece(PieceText(event), mode);
    }
  }
  // The events since the last call as one token each: "#" dot, "$" dash, "~" element gap, "__"
  // letter gap, "|" word gap.
  std::string TakeTrace() {
    std::string trace;
    for (ReceiveEvent event : events) {
      if (event == ReceiveEvent::ElementGap) {
        trace += '~';
      } else if (event == ReceiveEvent::WordGap) {
        trace += '|';
      } else {
        trace += PieceText(event);
      }
    }
    events.clear();
    return trace;
  }

  std::vector<ReceiveEvent> events;
  std::vector<std::string> texts;  // Windows-1251, one per word gap
  ReceiveLine line;
  LanguageMode mode = LanguageMode::Russian;
};

}  // namespace didada::testing
