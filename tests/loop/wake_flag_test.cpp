#include "loop/wake_flag.hpp"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <semaphore>
#include <thread>

#include "loop/event_queue.hpp"

namespace didada {
namespace {

TEST(WakeFlag, OnlyTheFirstRequestWakesUntilAcknowledged) {
  int wakes = 0;
  WakeFlag flag([&] { ++wakes; });
  flag.Request();
  flag.Request();
  EXPECT_EQ(wakes, 1);
  flag.Acknowledge();
  flag.Request();
  flag.Request();
  EXPECT_EQ(wakes, 2);
  flag.Acknowledge();
  flag.Acknowledge();
  flag.Request();
  EXPECT_EQ(wakes, 3);
}

// The station's pattern: the worker pushes and requests; each wake posts one call to the "GUI"
// thread, which acknowledges and drains. The GUI only drains when woken, so a lost wake would
// leave values behind and the wait below would time out.
TEST(WakeFlagThreaded, NeverLosesAWakeAndNeverFloods) {
  constexpr int kValues = 200'000;
  EventQueue<int> queue;
  std::counting_semaphore<> posted(0);
  std::atomic<int> pendingPosts{0};
  std::atomic<int> mostPending{0};
  WakeFlag flag([&] {
    const int pending = pendingPosts.fetch_add(1) + 1;
    int most = mostPending.load();
    while (pending > most && !mostPending.compare_exchange_weak(most, pending)) {
    }
    posted.release();
  });

  std::jthread worker([&] {
    for (int i = 0; i < kValues; ++i) {
      queue.Push(i);
      flag.Request();
      if (i % 100 == 0) std::this_thread::yield();
    }
  });

  int received = 0;
  int wakes = 0;
  bool inOrder = true;
  while (received < kValues) {
    ASSERT_TRUE(posted.try_acquire_for(std::chrono::seconds(20))) << "a wake was lost after " << received;
    pendingPosts.fetch_sub(1);
    ++wakes;
    flag.Acknowledge();
    queue.Drain([&](int value) { inOrder = inOrder && value == received++; });
  }
  worker.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(mostPending.load(), 1);
  EXPECT_LE(wakes, kValues);
}

}  // namespace
}  // namespace didada
