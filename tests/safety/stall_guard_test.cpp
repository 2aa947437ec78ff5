#include "safety/stall_guard.hpp"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace didada {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CountingPort final : public Port {
 public:
  void SetKeyingLine(bool /*keyDown*/) override {}
  void ReleaseKeyNow() noexcept override {
    if (releases.fetch_add(1) == 0) firstRelease.store(Clock::now().time_since_epoch().count());
  }
  std::atomic<int> releases{0};
  std::atomic<Clock::rep> firstRelease{0};
};

// A worker made to finish passes every millisecond for `busy`, then to stop finishing them
// for `held`, with the key as asked.
struct Loop {
  std::atomic<std::uint64_t> passes{0};
  std::atomic<bool> keyDown{false};
  KeyHold hold;
  CountingPort port;
  std::atomic<Clock::rep> lastPass{Clock::now().time_since_epoch().count()};
  // The longest time between two passes while it was meant to move, counted from its making
  // (the guard's start); the worker's, read after it is joined.
  Clock::duration longestBusyGap{0};

  // Holds for `held`, or, with `untilReleases`, until the guard has released the key that
  // many times (at most 10 s), so a loaded machine that is slow to run the guard cannot make the
  // stall end before it is seen.
  void Run(Clock::duration busy, Clock::duration held, int untilReleases = 0) {
    const auto end = Clock::now() + busy;
    while (Clock::now() < end) {
      const Clock::rep now = Clock::now().time_since_epoch().count();
      longestBusyGap = std::max(longestBusyGap, Clock::duration(now - lastPass.load()));
      passes.fetch_add(1);
      lastPass.store(now);
      std::this_thread::sleep_for(1ms);
    }
    const auto heldEnd = Clock::now() + (untilReleases > 0 ? Clock::duration(10s) : held);
    while (Clock::now() < heldEnd && (untilReleases == 0 || port.releases.load() < untilReleases)) {
      std::this_thread::sleep_for(1ms);
    }
  }
};

// A busy machine may itself hold a worker that is meant to move for as long as the limit
// (then the guard rightly sees a stall); such a run is made again, at most three times in all.
constexpr Clock::duration kSteadyGap = 150ms;

struct Guarded {
  std::unique_ptr<Loop> loop;
  std::uint64_t stalls = 0;
};

Guarded RunGuarded(bool keyDown, Clock::duration busy, Clock::duration held, int untilReleases = 0) {
  Guarded run;
  for (int attempt = 0; attempt < 3; ++attempt) {
    run.loop = std::make_unique<Loop>();
    Loop& loop = *run.loop;
    loop.keyDown = keyDown;
    {
      StallGuard guard({loop.passes, loop.keyDown, loop.hold, loop.port});
      std::thread worker([&] { loop.Run(busy, held, untilReleases); });
      worker.join();
      run.stalls = guard.stalls();
    }
    if (loop.longestBusyGap < kSteadyGap) break;
  }
  return run;
}

TEST(StallGuard, AWorkerHeldWithTheKeyDownIsReleasedAfterTheLimit) {
  const Guarded run = RunGuarded(true, 100ms, 0ms, 2);
  const Loop& loop = *run.loop;
  ASSERT_LT(loop.longestBusyGap, kSteadyGap) << "the machine held the moving worker up, three times";
  EXPECT_EQ(run.stalls, 1u);
  EXPECT_TRUE(run.loop->hold.Held());
  ASSERT_GE(loop.port.releases.load(), 2) << "repeated while the stall lasts";
  // Never before the limit; how soon after it is the benchmark's business, not a test's.
  const auto waited = Clock::duration(loop.port.firstRelease.load() - loop.lastPass.load());
  EXPECT_GE(waited, 250ms);
}

TEST(StallGuard, NothingHappensWhileTheWorkerMovesOrTheKeyIsUp) {
  struct Case {
    bool keyDown;
    std::chrono::milliseconds busy;
    std::chrono::milliseconds held;
  };
  for (const Case c : {Case{true, 600ms, 0ms}, Case{false, 50ms, 500ms}}) {
    const Guarded run = RunGuarded(c.keyDown, c.busy, c.held);
    ASSERT_LT(run.loop->longestBusyGap, kSteadyGap) << "the machine held the moving worker up, three times";
    EXPECT_EQ(run.stalls, 0u);
    EXPECT_EQ(run.loop->port.releases.load(), 0);
    EXPECT_FALSE(run.loop->hold.Held());
  }
}

}  // namespace
}  // namespace didada
