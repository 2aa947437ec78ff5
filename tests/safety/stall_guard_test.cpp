#include "safety/stall_guard.hpp"

#include <atomic>
#include <gtest/gtest.h>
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
  std::atomic<Clock::rep> lastPass{0};

  // Holds for `held`, or, with `untilReleases`, until the guard has released the key that
  // many times (at most 10 s), so a loaded machine that is slow to run the guard cannot make the
  // stall end before it is seen.
  void Run(Clock::duration busy, Clock::duration held, int untilReleases = 0) {
    const auto end = Clock::now() + busy;
    while (Clock::now() < end) {
      passes.fetch_add(1);
      lastPass.store(Clock::now().time_since_epoch().count());
      std::this_thread::sleep_for(1ms);
    }
    const auto heldEnd = Clock::now() + (untilReleases > 0 ? Clock::duration(10s) : held);
    while (Clock::now() < heldEnd && (untilReleases == 0 || port.releases.load() < untilReleases)) {
      std::this_thread::sleep_for(1ms);
    }
  }
};

TEST(StallGuard, AWorkerHeldWithTheKeyDownIsReleasedAfterTheLimit) {
  Loop loop;
  loop.keyDown = true;
  {
    StallGuard guard({loop.passes, loop.keyDown, loop.hold, loop.port});
    std::thread worker([&] { loop.Run(100ms, 0ms, 2); });
    worker.join();
    EXPECT_EQ(guard.stalls(), 1u);
  }
  EXPECT_TRUE(loop.hold.Held());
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
    Loop loop;
    loop.keyDown = c.keyDown;
    {
      StallGuard guard({loop.passes, loop.keyDown, loop.hold, loop.port});
      std::thread worker([&] { loop.Run(c.busy, c.held); });
      worker.join();
      EXPECT_EQ(guard.stalls(), 0u);
    }
    EXPECT_EQ(loop.port.releases.load(), 0);
    EXPECT_FALSE(loop.hold.Held());
  }
}

}  // namespace
}  // namespace didada
