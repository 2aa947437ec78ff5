#include "loop/station_worker.hpp"

#include <gtest/gtest.h>

#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "port/loopback_port.hpp"

namespace didada {
namespace {

// Touched by the worker only while it runs; read by the test after the join.
struct CountingReceiver {
  std::vector<int> levels;
  std::uint64_t ticks = 0;
  void OnSignalChange(int level) { levels.push_back(level); }
  void OnTimingTick() { ++ticks; }
  std::int64_t DotEstimate() const { return 5; }
};

// Toggles the key every DotEstimate passes, as a keyer sending dots would.
struct TogglingKeyer {
  std::uint64_t passes = 0;
  std::uint64_t writes = 0;
  bool down = false;
  std::optional<bool> OnPass(std::int64_t dotEstimate) {
    if (++passes % static_cast<std::uint64_t>(dotEstimate) != 0) return std::nullopt;
    ++writes;
    down = !down;
    return down;
  }
};

struct CountingFrequency {
  int changes = 0;
  void OnLevelChange() { ++changes; }
};

using Loop = StationLoop<CountingReceiver, TogglingKeyer, CountingFrequency>;

TEST(StationWorkerThreaded, RunsTheLoopOnLoopbackUntilStopped) {
  LoopbackPort port;
  CountingReceiver receiver;
  TogglingKeyer keyer;
  CountingFrequency frequency;
  PassCounter passes;
  Loop loop(port, receiver, keyer, frequency, passes);

  StationWorker worker;
  EXPECT_FALSE(worker.Running());
  worker.Start(loop);
  worker.Start(loop);  // while it runs: nothing
  EXPECT_TRUE(worker.Running());

  // The GUI's one-second gate takes the count while the worker runs; no pass may be lost.
  std::uint64_t taken = 0;
  while (taken < 20'000) {
    taken += passes.Take();
    std::this_thread::yield();
  }
  worker.Stop();
  EXPECT_FALSE(worker.Running());
  worker.Stop();  // harmless
  taken += passes.Take();

  EXPECT_EQ(taken, keyer.passes);
  EXPECT_EQ(loop.Heartbeat().load(), keyer.passes);
  ASSERT_TRUE(loop.Scheduling().has_value());  // real time or not, whatever the machine allows
  EXPECT_EQ(receiver.ticks, keyer.passes);
  // The station hears itself: each key write shows as a change of the signal on the next pass
  // (down → 0, up → 1), after the first level with the key up.
  ASSERT_GE(receiver.levels.size(), 2u);
  EXPECT_EQ(receiver.levels.front(), 1);
  for (std::size_t i = 1; i < receiver.levels.size(); ++i) EXPECT_EQ(receiver.levels[i], i % 2 == 1 ? 0 : 1);
  EXPECT_GE(receiver.levels.size(), keyer.writes);  // the last write may not have been read
  EXPECT_LE(receiver.levels.size(), keyer.writes + 1);
  EXPECT_EQ(frequency.changes, 1);  // the counter's line stays low on loopback: only the first level
}

TEST(StationWorkerThreaded, DestructorStopsAndJoins) {
  LoopbackPort port;
  CountingReceiver receiver;
  TogglingKeyer keyer;
  CountingFrequency frequency;
  PassCounter passes;
  Loop loop(port, receiver, keyer, frequency, passes);
  {
    StationWorker worker;
    worker.Start(loop);
    while (passes.Take() == 0) std::this_thread::yield();
  }
  // Joined: the loop's state may be read without a race.
  EXPECT_GT(receiver.ticks, 0u);
}

}  // namespace
}  // namespace didada
