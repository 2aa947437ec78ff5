#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "loop/event_queue.hpp"

namespace didada {
namespace {

// The worker pushes without ever waiting while the GUI drains at irregular moments; every value
// must arrive once, in order.
template <std::size_t ChunkSize>
void PushWhileDraining(std::uint64_t count) {
  EventQueue<std::uint64_t, ChunkSize> queue;
  std::jthread producer([&] {
    for (std::uint64_t i = 0; i < count; ++i) queue.Push(i);
  });

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause(0, 99);
  std::uint64_t expected = 0;
  bool inOrder = true;
  while (expected < count) {
    queue.Drain([&](std::uint64_t value) {
      inOrder = inOrder && value == expected;
      ++expected;
    });
    const int p = pause(random);
    if (p < 3) std::this_thread::sleep_for(std::chrono::microseconds(p * 300));
    if (p >= 90) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, count);
  EXPECT_TRUE(queue.Empty());
}

TEST(EventQueueThreaded, AMillionValuesArriveInOrder) { PushWhileDraining<256>(1'000'000); }

TEST(EventQueueThreaded, TinyChunksArriveInOrder) { PushWhileDraining<2>(200'000); }

}  // namespace
}  // namespace didada
