#include "loop/station_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loop/fake_loop_clock.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop_fakes.hpp"

namespace didada {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace didada::testing;

using Loop = StationLoop<FakeReceiver, FakeKeyer, FakeFrequency>;

struct Rig {
  explicit Rig(std::vector<std::optional<LineLevels>> levels) : port(log, std::move(levels)) {}
  CallLog log;
  ScriptedPort port;
  FakeReceiver receiver{log};
  FakeKeyer keyer{log, {}};
  FakeFrequency frequency{log};
  PassCounter passes;
  Loop loop{port, receiver, keyer, frequency, passes};

  CallLog Pass() {
    log.clear();
    loop.RunPass();
    return log;
  }
};

TEST(StationLoop, ForwardsLineLevelsOnlyWhenTheyChange) {
  struct Step {
    std::optional<LineLevels> levels;
    std::vector<std::string> port;  // what the input step forwards, before "tick"
  };
  const Step steps[] = {
      {kIdle, {"signal 1", "level"}},  // the first read is forwarded whatever it holds
      {kIdle, {}},                     // unchanged
      {kSignal, {"signal 0"}},
      {kSignal, {}},
      {kSignalCounter, {"level"}},
      {kIdleCounter, {"signal 1"}},
      {kIdle, {"level"}},
      {kIdleCounter, {"level"}},
      {kSignal, {"signal 0", "level"}},  // both in one pass, the signal first
      {std::nullopt, {}},                // no access reports nothing
      {kSignal, {}},                     // compared with the last levels read
      {std::nullopt, {}},
      {kIdle, {"signal 1"}},
  };
  std::vector<std::optional<LineLevels>> script;
  for (const Step& step : steps) script.push_back(step.levels);
  Rig rig(script);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::string> expected = steps[i].port;
    expected.push_back("tick");
    expected.push_back("keyer 1600");
    EXPECT_THAT(rig.Pass(), ElementsAreArray(expected));
  }
  EXPECT_EQ(rig.passes.Take(), std::size(steps));
}

TEST(StationLoop, FirstReadIsForwardedWhateverItHolds) {
  Rig rig({kSignal});
  EXPECT_THAT(rig.Pass(), ElementsAre("signal 0", "level", "tick", "keyer 1600"));
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600"));
}

TEST(StationLoop, WithoutPortAccessNothingIsEverForwarded) {
  Rig rig({std::nullopt});
  for (int i = 0; i < 3; ++i) EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600"));
}

TEST(StationLoop, TheKeyersUnitReachesThePortWithTheCurrentDotEstimate) {
  Rig rig({kIdle});
  rig.keyer.units = {true, std::nullopt, false, false};
  EXPECT_THAT(rig.Pass(), ElementsAre("signal 1", "level", "tick", "keyer 1600", "write 1"));
  rig.receiver.dotEstimate = 37;
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 37"));
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 37", "write 0"));
  rig.receiver.dotEstimate = 0;
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 0", "write 0"));  // written even when unchanged
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 0"));
}

TEST(StationLoop, RunStartsThePortAndStopsWhenAsked) {
  Rig rig({kIdle});
  std::stop_source stop;
  // The keyer asks for the stop on its third pass; the loop ends after that pass.
  struct StoppingKeyer {
    std::stop_source& stop;
    int passes = 0;
    std::optional<bool> OnPass(std::int64_t) {
      if (++passes == 3) stop.request_stop();
      return std::nullopt;
    }
  } keyer{stop};
  // A clock of its own, every read 1 µs on: on the real one a busy machine wakes the worker
  // late, and it then runs the passes it missed before it looks at the stop.
  FakeLoopClock clock(1'000'000'000, 1000);
  LoopTiming timing;
  timing.realTimePriority = 0;
  StationLoop<FakeReceiver, StoppingKeyer, FakeFrequency> loop(rig.port, rig.receiver, keyer, rig.frequency, rig.passes,
                                                               clock, timing);
  loop.Run(stop.get_token());
  EXPECT_THAT(rig.log, ElementsAre("start", "signal 1", "level", "tick", "tick", "tick"));
  EXPECT_EQ(rig.passes.Take(), 3u);
}

TEST(StationLoop, HoldPutsTheKeyUpOnceAndKeepsTheKeyerOffTheLineUntilCleared) {
  Rig rig({kIdle});
  rig.keyer.units = {true, true, std::nullopt, false, true, true};
  rig.Pass();
  EXPECT_TRUE(rig.loop.KeyIsDown().load());
  rig.loop.Hold().Hold();
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600", "write 0"));  // the keyer's unit is taken, not keyed
  EXPECT_FALSE(rig.loop.KeyIsDown().load());
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600"));
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600"));
  rig.loop.Hold().Release();
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600", "write 1"));
  EXPECT_TRUE(rig.loop.KeyIsDown().load());
  rig.loop.Hold().Hold();  // a second hold writes key-up again
  EXPECT_THAT(rig.Pass(), ElementsAre("tick", "keyer 1600", "write 0"));
  EXPECT_EQ(rig.loop.Heartbeat().load(), 6u);  // every pass counts, held or not
}

TEST(PassCounter, TakeRestartsTheCountAndWrapsAfter9999999) {
  PassCounter passes;
  EXPECT_EQ(passes.Take(), 0u);
  for (int i = 0; i < 5; ++i) passes.Increment();
  EXPECT_EQ(passes.Take(), 5u);
  EXPECT_EQ(passes.Take(), 0u);
  for (int i = 0; i < 9'999'999; ++i) passes.Increment();
  EXPECT_EQ(passes.Take(), 9'999'999u);
  for (int i = 0; i < 10'000'003; ++i) passes.Increment();
  EXPECT_EQ(passes.Take(), 3u);
}

}  // namespace
}  // namespace didada
