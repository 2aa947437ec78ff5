#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <stop_token>
#include <system_error>
#include <vector>

#include "loop/fake_loop_clock.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_loop_fakes.hpp"
#include "transmit/speed.hpp"

namespace didada {
namespace {

using namespace didada::testing;

constexpr std::int64_t kTick = 20'000;

LoopTiming FakeTiming() {
  LoopTiming timing;
  timing.tickNs = kTick;
  timing.realTimePriority = 0;  // the test's own thread keeps its scheduling
  timing.pacing = LoopTiming::Pacing::EveryPass;
  return timing;
}

// Remembers, for every pass of the every-pass pacing, the pass time the loop asked timed input
// for and the clock then.
class TimingPort final : public Port {
 public:
  explicit TimingPort(FakeLoopClock& clock) : clock_(clock) {}
  void SetKeyingLine(bool) override {}
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    passTimes.push_back(untilNs);
    clockAtPass.push_back(clock_.Peek());
    return std::nullopt;
  }
  std::vector<std::int64_t> passTimes;
  std::vector<std::int64_t> clockAtPass;

 private:
  FakeLoopClock& clock_;
};

// Stops the loop after a number of passes.
struct StoppingKeyer {
  std::stop_source& stop;
  int stopAfter;
  int passes = 0;
  std::optional<bool> OnPass(std::int64_t) {
    if (++passes == stopAfter) stop.request_stop();
    return std::nullopt;
  }
  std::int64_t PassesToNextEdge(std::int64_t) const { return Pacer::kNoEdge; }
};

TEST(StationLoopPacing, RunGivesEveryPassItsTickAndCatchesUpAfterALateWakeUp) {
  FakeLoopClock clock;
  clock.DelaySleep(4, 5 * kTick);
  TimingPort port(clock);
  CallLog log;
  FakeReceiver receiver{log};
  FakeFrequency frequency{log};
  PassCounter passes;
  std::stop_source stop;
  StoppingKeyer keyer{stop, 12};
  StationLoop<FakeReceiver, StoppingKeyer, FakeFrequency> loop(port, receiver, keyer, frequency, passes, clock,
                                                               FakeTiming());
  const std::int64_t t0 = clock.Peek();
  loop.Run(stop.get_token());

  ASSERT_EQ(port.passTimes.size(), 12u);
  for (std::size_t k = 0; k < port.passTimes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(port.passTimes[k], t0 + static_cast<std::int64_t>(k) * kTick);
    // Passes 4..9 run together when the late wake-up comes, at the time of pass 9.
    const std::int64_t ranAt = k >= 4 && k <= 9 ? t0 + 9 * kTick : port.passTimes[k];
    EXPECT_EQ(port.clockAtPass[k], ranAt);
  }
  EXPECT_EQ(loop.Pacing().LatePasses(), 4u);  // passes 4..7: more than a tick late
  EXPECT_EQ(loop.Heartbeat().load(), 12u);
  EXPECT_EQ(loop.Scheduling()->realTime, false);

  // The gate closes a window of 12 ticks of pass time: 1/τ.
  const GateWindow window = passes.TakeWindow();
  EXPECT_EQ(window.passes, 12u);
  EXPECT_EQ(window.lengthNs, 12 * kTick);
  EXPECT_EQ(window.LoopRate(), 50'000);
}

TEST(GateWindow, TheFirstShortWindowGivesTheFullSecondRate) {
  PassCounter passes;
  EXPECT_EQ(passes.TakeWindow().passes, 0u);  // before the loop starts

  // The loop starts at 100 ms; the first gate closes at 1000 ms, after 45 000 passes.
  const std::int64_t t0 = 100'000'000;
  passes.MarkLoopStart(t0 - kTick);
  std::int64_t pass = 0;
  const auto run = [&](int count) {
    for (int i = 0; i < count; ++i) passes.CountPass(t0 + pass++ * kTick);
  };
  run(45'000);
  const GateWindow first = passes.TakeWindow();
  EXPECT_EQ(first.passes, 45'000u);
  EXPECT_EQ(first.lengthNs, 900'000'000);
  EXPECT_EQ(first.LoopRate(), 50'000);

  // A gate that finds the loop behind (it lost the processor and has not yet caught up) sees
  // fewer passes and as much less pass time; the next window has the rest.
  run(49'800);
  EXPECT_EQ(passes.TakeWindow().LoopRate(), 50'000);
  run(50'200);
  EXPECT_EQ(passes.TakeWindow().LoopRate(), 50'000);

  // Time the loop dropped after a long stall (half a second) shows as a lower rate.
  run(25'000);
  pass += 25'000;
  run(25'000);
  EXPECT_EQ(passes.TakeWindow().LoopRate(), 33'333);

  EXPECT_EQ(passes.TakeWindow().LoopRate(), 0);  // an empty window
}

TEST(GateWindow, PassesWithoutATimeGiveTheCountItself) {
  PassCounter passes;
  for (int i = 0; i < 1220; ++i) passes.Increment();
  EXPECT_EQ(passes.TakeWindow().LoopRate(), 1220);
}

TEST(GateWindow, UnitLoopsAtTheFixedRateIsTheUnitOfTheSampleSpeeds) {
  struct Row {
    int speedIndex;
    std::int64_t unitLoops;  // 5 × 50 000 / TxSpeed, to the nearest integer
    double unitMs;           // the unit length of the sample table
  };
  const Row rows[] = {
      {1, 11905, 238}, {5, 10000, 200}, {10, 8065, 161}, {20, 5102, 102}, {25, 4098, 82},  {30, 3289, 66},
      {40, 2101, 42},  {50, 1351, 27},  {64, 725, 14.5}, {100, 146, 2.9}, {128, 42, 0.84},
  };
  PassCounter passes;
  passes.MarkLoopStart(-kTick);
  for (std::int64_t k = 0; k < 50'000; ++k) passes.CountPass(k * kTick);
  const std::int64_t loopRate = passes.TakeWindow().LoopRate();
  ASSERT_EQ(loopRate, 50'000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speedIndex);
    const std::int64_t unitLoops = UnitLoopsFor(loopRate, TxSpeedFor(row.speedIndex));
    EXPECT_EQ(unitLoops, row.unitLoops);
    // Keyed at one pass per 20 µs the unit is the table's, to its rounding, and within half a
    // pass of 5 / TxSpeed.
    const double keyedMs = static_cast<double>(unitLoops) * kTick / 1e6;
    EXPECT_NEAR(keyedMs, row.unitMs, row.unitMs < 1 ? 0.005 : row.unitMs < 20 ? 0.05 : 0.5);
    EXPECT_NEAR(keyedMs, 5000.0 / static_cast<double>(TxSpeedFor(row.speedIndex)), kTick / 2e6);
  }
}

// The worker asks for SCHED_FIFO where the system allows it, and a thread that ran the loop is
// given back its normal scheduling.
TEST(StationLoopPacing, RunAsksForRealTimeAndGivesTheThreadBack) {
  FakeLoopClock clock;
  TimingPort port(clock);
  CallLog log;
  FakeReceiver receiver{log};
  FakeFrequency frequency{log};
  PassCounter passes;
  std::stop_source stop;
  struct PolicyKeyer {
    std::stop_source& stop;
    int policy = -1;
    std::optional<bool> OnPass(std::int64_t) {
      sched_param param{};
      pthread_getschedparam(pthread_self(), &policy, &param);
      stop.request_stop();
      return std::nullopt;
    }
  } keyer{stop};
  LoopTiming timing = FakeTiming();
  timing.realTimePriority = kWorkerRealTimePriority;
  StationLoop<FakeReceiver, PolicyKeyer, FakeFrequency> loop(port, receiver, keyer, frequency, passes, clock, timing);
  loop.Run(stop.get_token());
  const WorkerScheduling got = *loop.Scheduling();
  EXPECT_EQ(keyer.policy, got.realTime ? SCHED_FIFO : SCHED_OTHER);
  if (got.realTime) {
    EXPECT_EQ(SchedulingLine(got), "real-time priority: SCHED_FIFO " + std::to_string(got.priority));
  } else {
    EXPECT_NE(got.error, 0);
    EXPECT_THAT(SchedulingLine(got), ::testing::StartsWith("normal scheduling: "));
  }
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

TEST(StationLoopPacing, ARefusedPriorityLeavesTheLoopRunningNormally) {
  FakeLoopClock clock;
  TimingPort port(clock);
  CallLog log;
  FakeReceiver receiver{log};
  FakeFrequency frequency{log};
  PassCounter passes;
  std::stop_source stop;
  StoppingKeyer keyer{stop, 3};
  LoopTiming timing = FakeTiming();
  timing.realTimePriority = 1000;  // beyond SCHED_FIFO's range: refused even where real time is allowed
  StationLoop<FakeReceiver, StoppingKeyer, FakeFrequency> loop(port, receiver, keyer, frequency, passes, clock, timing);
  loop.Run(stop.get_token());
  const WorkerScheduling got = *loop.Scheduling();
  EXPECT_FALSE(got.realTime);
  EXPECT_EQ(got.error, EINVAL);
  EXPECT_EQ(SchedulingLine(got), "normal scheduling: SCHED_FIFO refused: " + std::generic_category().message(EINVAL));
  EXPECT_EQ(port.passTimes.size(), 3u);
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

}  // namespace
}  // namespace didada
