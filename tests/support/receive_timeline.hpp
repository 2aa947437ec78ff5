#pragma once

#include <cstdint>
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
  int level;  // status bit 7: 0 = mark (signal present), 1 = space
  std::int64_t passes;
};
inline SignalRun Mark(std::int64_t passes) { return {0, passes}; }
inline SignalRun Space(std::int64_t passes) { return {1, passes}; }

// Plays runs into a receiver pass by pass through the real station loop, on a port whose
// status bit 7 holds the run's level: the loop's first-read rule and its order within a pass
// are the station's own. Nothing is keyed and the frequency counter is not looked at.
class ReceiveTimeline {
 public:
  explicit ReceiveTimeline(Receiver& receiver)
      : receiver_(receiver), loop_(port_, receiver, keyer_, frequency_, passes_) {}

  void Play(SignalRun run) {
    port_.status = static_cast<std::uint8_t>(run.level << 7);
    for (std::int64_t pass = 0; pass < run.passes; ++pass) loop_.RunPass();
  }
  // Keeps the last run's level for `passes` more passes with the receiver's timing tick alone,
  // which is all a station-loop pass does while the status stays the same: for the runs of a
  // billion passes, which the whole loop would take minutes over under the sanitizers.
  void Hold(std::int64_t passes) {
    for (std::int64_t pass = 0; pass < passes; ++pass) receiver_.OnTimingTick();
  }
  void Play(std::initializer_list<SignalRun> runs) {
    for (const SignalRun& run : runs) Play(run);
  }
  void Play(const std::vector<SignalRun>& runs) {
    for (const SignalRun& run : runs) Play(run);
  }

 private:
  struct LevelPort final : Port {
    void SetKeyingLine(bool) override {}
    std::optional<std::uint8_t> ReadStatus() override { return status; }
    std::uint8_t status = 0x80;
  };
  struct Silent {
    std::optional<bool> OnPass(std::int64_t) { return std::nullopt; }
  };
  struct Uncounted {
    void OnLevelChange() {}
  };

  Receiver& receiver_;
  LevelPort port_;
  Silent keyer_;
  Uncounted frequency_;
  PassCounter passes_;
  StationLoop<Receiver, Silent, Uncounted> loop_;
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
