#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "receive/receiver.hpp"
#include "support/receive_timeline.hpp"

namespace didada {
namespace {

using testing::Mark;
using testing::ReceiveTimeline;
using testing::RecordingSink;
using testing::Space;

// The GUI thread reads the estimate while the worker writes it (run under ThreadSanitizer in CI).
TEST(ReceiverThreadsTest, SecondGateReadsTheEstimateWhileTheWorkerRuns) {
  RecordingSink sink;
  Receiver receiver(sink);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ReceiveTimeline timeline(receiver);
    for (int i = 0; i < 2000; ++i) timeline.Play({Space(30), Mark(30)});
    done.store(true);
  });
  std::int64_t reads = 0;
  // At least one read, however fast the worker is done.
  do {
    const auto speed = receiver.OnSecondGate(30'000);
    // 1600 at start (93.75), then 0 during the warm-up, then 30.
    if (speed) {
      EXPECT_TRUE(*speed == 94 || *speed == 5000) << *speed;
    }
    ++reads;
  } while (!done.load());
  worker.join();
  EXPECT_EQ(receiver.OnSecondGate(30'000), 5000);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace didada
