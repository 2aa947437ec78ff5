/*
 * Checks a queue that stores its values in linked chunks of a fixed size, given as the second
 * template argument. Push appends, and Drain hands over everything waiting, in order, and returns
 * how many there were. The tests use tiny chunks so that a few values already cross a boundary,
 * where order, emptiness, reuse and destruction are easiest to get wrong.
 */
#include "loop/event_queue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace didada {
namespace {

using ::testing::ElementsAre;

template <class Queue>
std::vector<int> DrainAll(Queue& queue) {
  std::vector<int> out;
  queue.Drain([&](int value) { out.push_back(value); });
  return out;
}

TEST(EventQueue, KeepsOrderAcrossChunkBoundaries) {
  EventQueue<int, 3> queue;
  EXPECT_TRUE(queue.Empty());
  // On an empty queue the callback must not run at all.
  EXPECT_EQ(queue.Drain([](int) { FAIL(); }), 0u);
  int next = 0;
  int expected = 0;
  // Batches that end before, on and after chunk boundaries.
  for (int batch : {1, 2, 3, 4, 6, 7, 0, 9, 1}) {
    for (int i = 0; i < batch; ++i) queue.Push(next++);
    // Batch 0 is the one case where the queue stays empty after the pushes.
    EXPECT_EQ(queue.Empty(), batch == 0);
    std::vector<int> got;
    EXPECT_EQ(queue.Drain([&](int value) { got.push_back(value); }), static_cast<std::size_t>(batch));
    for (int value : got) EXPECT_EQ(value, expected++);
    EXPECT_TRUE(queue.Empty());
  }
  EXPECT_EQ(expected, next);
}

TEST(EventQueue, EmptyAtAFullChunkWithTheNextOneLinked) {
  EventQueue<int, 2> queue;
  queue.Push(1);
  queue.Push(2);
  EXPECT_THAT(DrainAll(queue), ElementsAre(1, 2));
  EXPECT_TRUE(queue.Empty());  // the chunk is read to its end, no next chunk yet
  // This value needs a new chunk, so Empty must look beyond the finished one.
  queue.Push(3);
  EXPECT_FALSE(queue.Empty());
  EXPECT_THAT(DrainAll(queue), ElementsAre(3));
}

TEST(EventQueue, ReusesChunksTheConsumerHasFinished) {
  EventQueue<int, 4> queue;
  for (int round = 0; round < 1000; ++round) {
    // Five values never fit one chunk of four, so every round crosses a boundary. Without reuse
    // the 5000 values would take 1250 chunks.
    for (int i = 0; i < 5; ++i) queue.Push(i);
    EXPECT_EQ(DrainAll(queue).size(), 5u);
  }
  EXPECT_LE(queue.ChunkCount(), 3u);

  // A backlog needs as many chunks as it fills, and they are reused afterwards.
  EventQueue<int, 4> backlog;
  for (int i = 0; i < 40; ++i) backlog.Push(i);
  // 40 values at 4 to a chunk fill exactly 10; the 30 pushed later must fit into those.
  EXPECT_EQ(backlog.ChunkCount(), 10u);
  EXPECT_EQ(DrainAll(backlog).size(), 40u);
  for (int i = 0; i < 30; ++i) backlog.Push(i);
  EXPECT_EQ(backlog.ChunkCount(), 10u);
}

TEST(EventQueue, MovesValuesOutAndDestroysWhatIsLeft) {
  auto alive = std::make_shared<int>(0);
  {
    EventQueue<std::shared_ptr<int>, 2> queue;
    for (int i = 0; i < 5; ++i) queue.Push(alive);
    // Five copies in the queue and the original make 6.
    EXPECT_EQ(alive.use_count(), 6);
    std::shared_ptr<int> taken;
    queue.Drain([&](std::shared_ptr<int>&& value) { taken = std::move(value); });
    // What remains is the original and the last value, held by taken.
    EXPECT_EQ(alive.use_count(), 2);  // each value was moved out and destroyed
    // Three values are left undrained across chunks of two, and the destructor must release them
    // all to bring the count back to 1.
    queue.Push(alive);
    queue.Push(alive);
    queue.Push(alive);
  }
  EXPECT_EQ(alive.use_count(), 1);

  EventQueue<std::string, 2> texts;
  texts.Push(std::string(100, 'x'));
  texts.Push("_#$_");
  std::vector<std::string> got;
  texts.Drain([&](const std::string& text) { got.push_back(text); });
  EXPECT_THAT(got, ElementsAre(std::string(100, 'x'), "_#$_"));
}

}  // namespace
}  // namespace didada
