#include "loop/pacer.hpp"

#include <gtest/gtest.h>
#include <vector>

#include "loop/fake_loop_clock.hpp"

namespace didada {
namespace {

using testing::FakeLoopClock;

constexpr std::int64_t kTick = 20'000;

LoopTiming Timing() {
  LoopTiming timing;
  timing.tickNs = kTick;
  timing.spinNs = 250'000;
  timing.maxCatchUpNs = 100'000'000;
  return timing;
}

// What one pass saw: its own time, the clock when it started, the sleeps so far.
struct Seen {
  std::int64_t passNs;
  std::int64_t clockNs;
  int sleeps;
};

std::vector<Seen> Passes(Pacer& pacer, FakeLoopClock& clock, int count, std::int64_t passesToEdge = Pacer::kNoEdge) {
  std::vector<Seen> seen;
  for (int i = 0; i < count; ++i) {
    const std::int64_t pass = pacer.NextPass(passesToEdge);
    seen.push_back({pass, clock.Peek(), clock.Sleeps()});
  }
  return seen;
}

TEST(Pacer, PassKIsDueAtT0PlusKTicksAndSleepsToEachDeadline) {
  FakeLoopClock clock;
  Pacer pacer(clock, Timing());
  const std::int64_t t0 = pacer.Start();
  const std::vector<Seen> seen = Passes(pacer, clock, 6);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].passNs, t0 + static_cast<std::int64_t>(k) * kTick);
    EXPECT_EQ(seen[k].clockNs, seen[k].passNs);
    EXPECT_EQ(seen[k].sleeps, static_cast<int>(k));  // pass 0 is due at once
  }
  EXPECT_EQ(pacer.LatePasses(), 0u);
  EXPECT_EQ(pacer.Realignments(), 0u);
}

TEST(Pacer, APassLateByFiveTicksIsFollowedByTheFiveMissedPassesAtOnce) {
  FakeLoopClock clock;
  clock.DelaySleep(3, 5 * kTick);  // the wake-up for pass 3 comes five ticks late
  Pacer pacer(clock, Timing());
  const std::int64_t t0 = pacer.Start();
  const std::vector<Seen> seen = Passes(pacer, clock, 12);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].passNs, t0 + static_cast<std::int64_t>(k) * kTick);  // no pass lost, none moved
  }
  // Passes 3..8 all run at the late wake-up (t0 + 8 ticks) without another sleep; pass 8 is on time.
  for (std::size_t k = 3; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].clockNs, t0 + 8 * kTick);
    EXPECT_EQ(seen[k].sleeps, 3);
  }
  EXPECT_EQ(seen[9].clockNs, seen[9].passNs);
  EXPECT_EQ(seen[9].sleeps, 4);
  EXPECT_EQ(pacer.LatePasses(), 4u);  // passes 3..6 start more than a tick late, 7 one tick late
  EXPECT_EQ(pacer.Realignments(), 0u);
}

TEST(Pacer, AClockThatJumpsIsSurvived) {
  struct Case {
    const char* name;
    std::int64_t jumpNs;
  };
  const Case cases[] = {
      {"forward beyond the catch-up", 3'600'000'000'000},  // an hour: not a burst of 180 million passes
      {"back", -3'600'000'000'000},                        // not a sleep of an hour
      {"back by less than a tick", -kTick / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLoopClock clock;
    Pacer pacer(clock, Timing());
    pacer.Start();
    Passes(pacer, clock, 4);
    clock.Advance(c.jumpNs);
    const std::int64_t before = clock.Peek();
    const std::vector<Seen> seen = Passes(pacer, clock, 5);
    // The first pass after the jump is due at once on the new clock and the rest follow a tick
    // apart, each after one sleep.
    for (std::size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].passNs, before + static_cast<std::int64_t>(i) * kTick);
      EXPECT_EQ(seen[i].clockNs, seen[i].passNs);
      EXPECT_EQ(seen[i].sleeps, 3 + static_cast<int>(i));
    }
    EXPECT_EQ(pacer.Realignments(), 1u);
  }
}

TEST(Pacer, ADelayWithinTheCatchUpIsCaughtUpAndLongerOnesAreDropped) {
  for (const std::int64_t delay : {99'000'000, 101'000'000}) {
    SCOPED_TRACE(delay);
    FakeLoopClock clock;
    clock.DelaySleep(1, delay);
    Pacer pacer(clock, Timing());
    const std::int64_t t0 = pacer.Start();
    Passes(pacer, clock, 2);  // pass 1 wakes `delay` late
    const bool caughtUp = delay < 100'000'000;
    // Caught up: the next pass is pass 2 at its own time. Dropped: it is due at the late
    // wake-up, and the time lost is not made up.
    const Seen next = Passes(pacer, clock, 1).front();
    EXPECT_EQ(next.passNs, caughtUp ? t0 + 2 * kTick : t0 + kTick + delay);
    EXPECT_EQ(next.clockNs, t0 + kTick + delay);
    EXPECT_EQ(pacer.Realignments(), caughtUp ? 0u : 1u);
  }
}

TEST(Pacer, SpinsInsteadOfSleepingOnlyWithinTheStretchBeforeAnEdge) {
  struct Case {
    std::int64_t passesToEdge;
    bool spins;
  };
  // With a 250 µs stretch and 20 µs ticks the edge pass may be up to 12 passes ahead.
  const Case cases[] = {{1, true}, {12, true}, {13, false}, {5000, false}, {Pacer::kNoEdge, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passesToEdge);
    FakeLoopClock clock(1'000'000'000, 1'000);  // every read takes 1 µs
    Pacer pacer(clock, Timing());
    const std::int64_t t0 = pacer.Start();
    pacer.NextPass(c.passesToEdge);
    const std::int64_t pass = pacer.NextPass(c.passesToEdge);
    EXPECT_EQ(pass, t0 + kTick);
    EXPECT_EQ(clock.Sleeps(), c.spins ? 0 : 1);
    EXPECT_GE(clock.Peek(), pass);
  }
}

}  // namespace
}  // namespace didada
