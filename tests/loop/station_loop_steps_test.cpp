// The loop's steps against its single passes: the real receiver and keyer, one loop run pass
// by pass, the other in steps as its worker runs them after each sleep (to the due pass, late,
// or all at once), over recorded timelines, with the same receiver events, key writes and
// unit ticks at the same passes.

#include <gtest/gtest.h>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "loop/fake_loop_clock.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "port/loopback_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "support/receive_timeline.hpp"
#include "transmit/keyer.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using testing::Mark;
using testing::MorseRuns;
using testing::SignalRun;
using testing::Space;

constexpr std::int64_t kT0 = 5'000'000'000;
constexpr std::int64_t kTick = LoopTiming::kDefaultTickNs;

// One log for everything the station does, each entry with the pass it belongs to as far as
// it is known: key writes with their pass, receiver events with the run they end (their pass
// follows from the order and the run), unit ticks of the keyer.
using Log = std::vector<std::string>;

struct LoggingSink final : ReceiveSink {
  Log& log;
  const Receiver* receiver = nullptr;
  explicit LoggingSink(Log& into) : log(into) {}
  void OnReceiveEvent(ReceiveEvent event) override {
    log.push_back("rx " + std::to_string(static_cast<int>(event)) + " run " + std::to_string(receiver->RunPasses()));
  }
};

// The received timeline as timed changes (each in the middle of the pass before the one it is
// applied at), and the key line looped back to the input when asked, as the station's
// loopback does; every key write is logged with its pass.
class TimelinePort final : public Port {
 public:
  TimelinePort(Log& log, const std::vector<SignalRun>& runs, bool loopback) : log_(log), loopback_(loopback) {
    std::int64_t pass = 0;
    for (const SignalRun& run : runs) {
      changes_.push_back({kT0 + pass * kTick - kTick / 2, LineLevels{run.level == 0, false}});
      pass += run.passes;
    }
  }
  void SetKeyingLine(bool keyDown) override {
    log_.push_back("key " + std::to_string(keyDown) + " @" + std::to_string((passNs_ - kT0) / kTick));
    if (loopback_) inner_.SetKeyingLine(keyDown);
  }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { inner_.OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    if (loopback_) return inner_.NextTimedLevels(untilNs);
    if (taken_ == changes_.size() || changes_[taken_].timeNs > untilNs) return std::nullopt;
    return changes_[taken_++];
  }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override {
    passNs_ = passTimeNs;
    return inner_.OnPassTime(passTimeNs);
  }

 private:
  Log& log_;
  bool loopback_;
  LoopbackPort inner_;
  std::vector<TimedLevels> changes_;
  std::size_t taken_ = 0;
  std::int64_t passNs_ = 0;
};

struct Timeline {
  const char* name;
  std::vector<SignalRun> runs;  // received; empty with a send: the station hears itself
  const char* send = nullptr;   // text keyed from pass `sendAt`
  std::optional<std::int64_t> unitLoops;
  bool autoSpeed = false;
  std::int64_t sendAt = 0;
  std::int64_t passes = 0;  // passes run in all
};

std::vector<SignalRun> Join(std::vector<SignalRun> a, const std::vector<SignalRun>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr const char* kParis = ".--. .- .-. .. ...-";

std::vector<Timeline> Timelines() {
  const std::vector<SignalRun> glitch = {Space(100), Mark(100), Space(100), Mark(100), Space(100), Mark(100),
                                         Space(100), Mark(1),   Space(100), Mark(100), Space(3000)};
  return {
      {"paris at one pass a unit", Join({Space(5)}, MorseRuns(kParis, 1)), nullptr, {}, false, 0, 200},
      {"paris at 3 passes", Join({Space(9)}, MorseRuns(kParis, 3)), nullptr, {}, false, 0, 400},
      {"paris at 42 passes, two words",
       Join(Join({Space(42)}, MorseRuns(kParis, 42)), Join({Space(12 * 42)}, MorseRuns(kParis, 42))),
       nullptr,
       {},
       false,
       0,
       12'000},
      {"paris at 725 passes, word gap", Join({Space(725)}, MorseRuns(kParis, 725)), nullptr, {}, false, 0, 120'000},
      {"a one-pass glitch", glitch, nullptr, {}, false, 0, 8000},
      {"keyed on loopback at 42", {}, "CQ TEST", 42, false, 10, 9000},
      {"keyed on loopback at 725, late send", {}, "PARIS", 725, false, 3333, 90'000},
      {"keyed before the unit is known", {}, "EE", std::nullopt, false, 0, 200},
      {"keyed at the received speed", Join({Space(60)}, MorseRuns(kParis, 60)), "TEST", std::nullopt, true, 2000,
       12'000},
  };
}

struct Outcome {
  Log log;
  ReceiverThresholds thresholds{};
  std::int64_t runPasses = 0;
  std::int64_t unitCounter = 0;
  std::uint64_t unitsTaken = 0;
  std::uint64_t heartbeat = 0;
  std::uint64_t counted = 0;
};

enum class Schedule { SinglePasses, AtDuePasses, LateWakes, OneStep };

Outcome Play(const Timeline& timeline, Schedule schedule) {
  Outcome outcome;
  LoggingSink sink(outcome.log);
  Receiver receiver(sink);
  sink.receiver = &receiver;
  Keyer keyer;
  keyer.SetUnitTickListener([&] { outcome.log.push_back("unit"); });
  keyer.SetUnitLoops(timeline.unitLoops);
  keyer.SetAuto(timeline.autoSpeed);
  FrequencyCounter frequency;
  PassCounter passes;
  TimelinePort port(outcome.log, timeline.runs, timeline.runs.empty());
  StationLoop<Receiver, Keyer, FrequencyCounter> loop(port, receiver, keyer, frequency, passes);
  loop.Begin(kT0);

  const auto sendIfDue = [&](std::int64_t nextPass) {
    if (timeline.send != nullptr && nextPass == timeline.sendAt) keyer.Send(MakeKeyPattern(timeline.send));
  };
  const std::int64_t lateBy[] = {0, 7, 113, 1, 2400};
  std::size_t wake = 0;
  while (loop.NextPass() < timeline.passes) {
    const std::int64_t next = loop.NextPass();
    sendIfDue(next);
    std::int64_t through = next;
    switch (schedule) {
      case Schedule::SinglePasses:
        loop.RunPass(loop.PassTimeNs(next));
        continue;
      case Schedule::AtDuePasses:
        through = loop.NextDue().pass;
        break;
      case Schedule::LateWakes:
        through = loop.NextDue().pass + lateBy[wake++ % std::size(lateBy)];
        break;
      case Schedule::OneStep:
        through = timeline.passes - 1;
        break;
    }
    // The send is a wake of its own: the worker is never asleep past it.
    if (timeline.send != nullptr && next < timeline.sendAt) through = std::min(through, timeline.sendAt - 1);
    loop.RunThrough(std::min(through, timeline.passes - 1));
  }
  outcome.thresholds = receiver.Thresholds();
  outcome.runPasses = receiver.RunPasses();
  outcome.unitCounter = keyer.UnitCounter();
  outcome.unitsTaken = keyer.Progress().unitsTaken;
  outcome.heartbeat = loop.Heartbeat().load();
  outcome.counted = passes.Take();
  return outcome;
}

static_assert(StationLoop<Receiver, Keyer, FrequencyCounter>::kKeyerSteps, "the station's keyer is run in steps");

TEST(StationLoopSteps, StepsGiveWhatSinglePassesGiveOnEveryTimeline) {
  for (const Timeline& timeline : Timelines()) {
    SCOPED_TRACE(timeline.name);
    const Outcome single = Play(timeline, Schedule::SinglePasses);
    ASSERT_FALSE(single.log.empty());
    EXPECT_EQ(single.heartbeat, static_cast<std::uint64_t>(timeline.passes));
    for (const Schedule schedule : {Schedule::AtDuePasses, Schedule::LateWakes, Schedule::OneStep}) {
      SCOPED_TRACE(static_cast<int>(schedule));
      const Outcome stepped = Play(timeline, schedule);
      EXPECT_EQ(stepped.log, single.log);
      EXPECT_EQ(stepped.thresholds, single.thresholds);
      EXPECT_EQ(stepped.runPasses, single.runPasses);
      EXPECT_EQ(stepped.unitCounter, single.unitCounter);
      EXPECT_EQ(stepped.unitsTaken, single.unitsTaken);
      EXPECT_EQ(stepped.heartbeat, single.heartbeat);
      EXPECT_EQ(stepped.counted, single.counted);
    }
  }
}

// The keyer's n-pass step over idle units against n single passes, over the counter's
// corners: an unset unit, a unit of one pass, a unit longer than the counter ever gets (it
// wraps after 99 999 999), a unit lowered below the count.
TEST(StationLoopSteps, TheKeyersStepOverIdleUnitsKeepsItsCount) {
  struct Case {
    std::optional<std::int64_t> unit;
    std::int64_t before;  // single passes first
    std::int64_t step;
  };
  const Case cases[] = {
      {725, 0, 1}, {725, 0, 725},         {725, 3, 724}, {725, 3, 10'000},
      {1, 5, 17},  {std::nullopt, 0, 50}, {0, 2, 9},     {150'000'000, 0, 100'000'005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Keyer single;
    Keyer stepped;
    for (Keyer* keyer : {&single, &stepped}) {
      keyer->SetUnitLoops(c.unit);
      for (std::int64_t i = 0; i < c.before; ++i) keyer->OnPass(0);
    }
    for (std::int64_t i = 0; i < c.step; ++i) single.OnPass(0);
    stepped.OnPasses(c.step, 0);
    EXPECT_EQ(stepped.UnitCounter(), single.UnitCounter());
    EXPECT_EQ(stepped.PassesToNextTick(0), single.PassesToNextTick(0));
  }
  Keyer lowered;
  lowered.SetUnitLoops(725);
  lowered.OnPasses(500, 0);
  lowered.SetUnitLoops(42);
  EXPECT_EQ(lowered.PassesToNextTick(0), 1) << "the count is past the new unit: the next pass ends it";
}

// A send that woke the worker came after the passes it catches up on: none of them keys it,
// however many unit ticks they hold.
TEST(StationLoopSteps, ASendIsNotKeyedInThePassesBeforeTheWake) {
  Log log;
  LoggingSink sink(log);
  Receiver receiver(sink);
  sink.receiver = &receiver;
  Keyer keyer;
  keyer.SetUnitLoops(42);
  FrequencyCounter frequency;
  PassCounter passes;
  TimelinePort port(log, {}, true);
  StationLoop<Receiver, Keyer, FrequencyCounter> loop(port, receiver, keyer, frequency, passes);
  loop.Begin(kT0);
  loop.RunThrough(99);
  log.clear();  // the idle line's first level
  keyer.Send(MakeKeyPattern("E"));
  loop.RunThrough(10'000, 10'000);
  EXPECT_EQ(log, Log{}) << "nothing keyed up to the wake";
  loop.RunThrough(10'100);
  // The first unit tick from the wake on: the count has gone on every 42 passes since pass 0.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "key 1 @" + std::to_string(10'000 / 42 * 42 + 41));
}

// A pass of the reference keyed at its own time: with the due pacing the worker sleeps and
// spins to the pass of each key edge and writes it there; an idle worker wakes once a second.
TEST(StationLoopSteps, RunSleepsToTheDuePassesAndKeysOnTime) {
  testing::FakeLoopClock clock(kT0, 1000);  // every read of the clock takes 1 µs
  Log log;
  LoggingSink sink(log);
  Receiver receiver(sink);
  sink.receiver = &receiver;
  Keyer keyer;
  keyer.SetUnitLoops(725);
  FrequencyCounter frequency;
  PassCounter passes;
  std::stop_source stop;
  struct ClockedPort final : Port {
    testing::FakeLoopClock& clock;
    std::stop_source& stop;
    std::int64_t stopAtNs;
    std::int64_t passNs = 0;
    std::vector<std::int64_t> writeLateNs;
    ClockedPort(testing::FakeLoopClock& c, std::stop_source& s, std::int64_t at) : clock(c), stop(s), stopAtNs(at) {}
    void SetKeyingLine(bool) override { writeLateNs.push_back(clock.Peek() - passNs); }
    std::int64_t OnPassTime(std::int64_t passTimeNs) override {
      passNs = passTimeNs;
      if (passTimeNs >= stopAtNs) stop.request_stop();
      return kNever;
    }
  } port(clock, stop, kT0 + 3'000'000'000);
  LoopTiming timing;
  timing.realTimePriority = 0;
  StationLoop<Receiver, Keyer, FrequencyCounter> loop(port, receiver, keyer, frequency, passes, clock, timing);
  keyer.Send(MakeKeyPattern("E"));
  loop.Run(stop.get_token());

  // "E" and its letter gap: down, up, three units, and the key's writes at their passes, each
  // within the spin's last clock read of its time.
  ASSERT_FALSE(port.writeLateNs.empty());
  for (const std::int64_t late : port.writeLateNs) {
    EXPECT_GE(late, 0);
    EXPECT_LE(late, 5'000);
  }
  // Three seconds: a handful of sleeps for the units, then one a second.
  EXPECT_LE(loop.Sleeps(), port.writeLateNs.size() * 2 + 4);
  EXPECT_EQ(loop.Heartbeat().load(), static_cast<std::uint64_t>(loop.NextPass()));
  EXPECT_GE(loop.NextPass(), 3'000'000'000 / kTick);
  EXPECT_EQ(loop.Realignments(), 0u);
  EXPECT_EQ(loop.PacingLine(), "sleeps to the next due pass, woken by the port's input");
}

// A send wakes the idle worker between two unit ticks, and the wake for the tick that takes it
// comes late (a busy machine): the text starts late, with its first element whole, rather
// than at the missed tick with the key gone down late and the element cut short.
TEST(StationLoopSteps, ALateWakeForASendsFirstUnitKeysItWhole) {
  constexpr std::int64_t kUnit = 1000;  // passes: 20 ms
  struct Case {
    std::int64_t lateNs;
  };
  for (const Case c : {Case{0}, Case{kTick * 1}, Case{kTick * kUnit * 7 / 10}, Case{kTick * kUnit * 5 / 2}}) {
    SCOPED_TRACE(c.lateNs);
    testing::FakeLoopClock clock(kT0, 1000);
    Log log;
    LoggingSink sink(log);
    Receiver receiver(sink);
    sink.receiver = &receiver;
    Keyer keyer;
    keyer.SetUnitLoops(kUnit);
    FrequencyCounter frequency;
    PassCounter passes;
    std::stop_source stop;
    struct WritesPort final : Port {
      testing::FakeLoopClock& clock;
      std::stop_source& stop;
      std::vector<std::pair<bool, std::int64_t>> writes;  // key down, the clock then
      WritesPort(testing::FakeLoopClock& c, std::stop_source& s) : clock(c), stop(s) {}
      void SetKeyingLine(bool down) override { writes.emplace_back(down, clock.Peek()); }
      std::int64_t OnPassTime(std::int64_t passTimeNs) override {
        if (passTimeNs >= kT0 + 1'500'000'000) stop.request_stop();
        return kNever;
      }
    } port(clock, stop);
    LoopTiming timing;
    timing.realTimePriority = 0;
    StationLoop<Receiver, Keyer, FrequencyCounter> loop(port, receiver, keyer, frequency, passes, clock, timing);
    // The idle worker's first sleep is ended by the send, halfway between two ticks; its next
    // one, to the tick that takes the send, ends late.
    clock.WakeAt(1, kT0 + kTick * (5 * kUnit + kUnit / 2), [&keyer] { keyer.Send(MakeKeyPattern("T")); });
    clock.DelaySleep(2, c.lateNs);
    loop.Run(stop.get_token());

    std::vector<std::pair<bool, std::int64_t>> edges;
    for (const auto& write : port.writes)
      if (edges.empty() ? write.first : edges.back().first != write.first) edges.push_back(write);
    ASSERT_EQ(edges.size(), 2u) << "one dash: down, then up";
    EXPECT_NEAR(edges[1].second - edges[0].second, 3 * kUnit * kTick, 10'000) << "the dash, in ns";
  }
}

}  // namespace
}  // namespace didada
