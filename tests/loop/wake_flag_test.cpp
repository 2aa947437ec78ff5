#include "loop/wake_flag.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

#include "loop/event_queue.hpp"

namespace didada {
namespace {

// True when the descriptor becomes readable within timeoutMs, as the GUI's notifier sees it.
bool Readable(const WakeFlag& flag, int timeoutMs = 0) {
  pollfd watched{flag.Fd(), POLLIN, 0};
  return ::poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN);
}

TEST(WakeFlag, TheDescriptorIsReadableFromTheFirstRequestUntilAcknowledged) {
  WakeFlag flag;
  EXPECT_FALSE(Readable(flag));
  flag.Request();
  flag.Request();
  EXPECT_TRUE(Readable(flag));
  flag.Acknowledge();
  EXPECT_FALSE(Readable(flag));
  flag.Acknowledge();  // a spare acknowledge neither blocks nor breaks the next wake
  flag.Request();
  EXPECT_TRUE(Readable(flag));
}

// The station's pattern: the worker pushes and requests; the "GUI" thread waits on the
// descriptor, acknowledges and drains. It only drains when woken, so a lost wake would leave
// values behind and the wait below would time out.
TEST(WakeFlagThreaded, NeverLosesAWake) {
  constexpr int kValues = 200'000;
  EventQueue<int> queue;
  WakeFlag flag;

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
    ASSERT_TRUE(Readable(flag, 20'000)) << "a wake was lost after " << received;
    ++wakes;
    flag.Acknowledge();
    queue.Drain([&](int value) { inOrder = inOrder && value == received++; });
  }
  worker.join();
  EXPECT_TRUE(inOrder);
  EXPECT_LE(wakes, kValues);
}

}  // namespace
}  // namespace didada
