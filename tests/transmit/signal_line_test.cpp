#include "transmit/signal_line.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "transmit/keyer.hpp"

namespace didada {
namespace {

// Sends the way the station does: the same pattern to the keyer and then to the model.
class SignalLineTest : public ::testing::Test {
 protected:
  SendResult Send(const std::string& pattern) {
    const SendResult sent = keyer_.Send(pattern);
    model_.OnSend(sent, pattern);
    return sent;
  }

  Keyer keyer_;
  SignalLineModel model_;
};

TEST_F(SignalLineTest, KeepsItsCaptionUntilTheFirstUnit) {
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), std::nullopt);
  Send("");
  keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), std::nullopt);
  Send("1000");
  keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "000");
  for (int i = 0; i < 3; ++i) keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "");  // the last unit taken empties the line
}

TEST_F(SignalLineTest, DroppedSendNeverAppears) {
  keyer_.SetUnitLoops(5);
  Send("111");
  EXPECT_TRUE(Send("10").replacedPending);
  for (int i = 0; i < 5; ++i) keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "0");
  EXPECT_EQ(keyer_.KeyQueue(), "0");
}

// After a stop the line empties and nothing is left to key, whether the worker had taken the
// last send into KeyQueue or it was still pending.
TEST_F(SignalLineTest, EmptiesOnStop) {
  keyer_.SetUnitLoops(3);
  Send("1110111");
  keyer_.OnPass(0);
  keyer_.OnPass(0);
  keyer_.OnPass(0);
  Send("10101");
  EXPECT_EQ(model_.UnitsLeft(keyer_.Progress()), 11u);
  model_.OnDropped(keyer_.Stop());
  EXPECT_EQ(model_.UnitsLeft(keyer_.Progress()), 6u);  // the worker has not seen the stop yet
  keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "");
  EXPECT_EQ(model_.UnitsLeft(keyer_.Progress()), 0u);
  Send("1");
  EXPECT_EQ(model_.UnitsLeft(keyer_.Progress()), 1u);
  for (int i = 0; i < 3; ++i) keyer_.OnPass(0);
  EXPECT_EQ(model_.UnitsLeft(keyer_.Progress()), 0u);
}

// A send made right after a stop, before the worker has seen it, is keyed and shown alone:
// nothing of what the stop cut comes back with it.
TEST_F(SignalLineTest, ASendRightAfterAStopShowsAlone) {
  keyer_.SetUnitLoops(2);
  Send("11101110");
  for (int i = 0; i < 4; ++i) keyer_.OnPass(0);
  Send("1010");
  model_.OnDropped(keyer_.Stop());
  Send("10111");
  keyer_.OnPass(0);  // the stop: KeyQueue is the new send alone
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "10111");
  EXPECT_EQ(keyer_.KeyQueue(), "10111");
  keyer_.OnPass(0);
  keyer_.OnPass(0);  // the first unit of the new send
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "0111");
  for (int i = 0; i < 8; ++i) keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "");
  EXPECT_EQ(model_.UnitsLeft(keyer_.Progress()), 0u);
}

// A refresh may come late: the text belongs to the progress it is given, not to the queue now.
TEST_F(SignalLineTest, TextBelongsToTheProgressGiven) {
  Send("10111000");
  keyer_.OnPass(0);
  const KeyerProgress early = keyer_.Progress();
  keyer_.OnPass(0);
  Send("111");
  keyer_.OnPass(0);
  EXPECT_EQ(model_.TextFor(early), "0111000");
  EXPECT_EQ(model_.TextFor(keyer_.Progress()), "11000111");
}

// Random sends (empty, short and long, some replacing a pending one) against random unit lengths;
// after every unit tick the model's text must be KeyQueue exactly, and what was keyed must be the
// kept patterns in order.
TEST_F(SignalLineTest, ReproducesKeyQueueAfterEveryTick) {
  std::mt19937 random(20240601);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string kept;
  std::string lastPattern;
  std::string keyed;
  int ticks = 0;
  for (int step = 0; step < 20000; ++step) {
    if (below(3) == 0) {
      const int length = below(50) == 0 ? 500 + below(1000) : below(40);
      std::string pattern;
      for (int i = 0; i < length; ++i) pattern += "10|"[below(3)];
      if (Send(pattern).replacedPending) kept.resize(kept.size() - lastPattern.size());
      kept += pattern;
      lastPattern = pattern;
    }
    keyer_.SetUnitLoops(below(4));
    for (int passes = below(60); passes > 0; --passes) {
      const std::optional<bool> line = keyer_.OnPass(0);
      if (!line) continue;
      keyed += *line ? '1' : '0';
      ++ticks;
      ASSERT_EQ(model_.TextFor(keyer_.Progress()), keyer_.KeyQueue()) << "step " << step;
    }
  }
  EXPECT_GT(ticks, 10000);

  keyer_.SetUnitLoops(0);
  while (keyed.size() < kept.size()) {
    const std::optional<bool> line = keyer_.OnPass(0);
    if (!line) break;
    keyed += *line ? '1' : '0';
  }
  std::string expected;
  for (char unit : kept) expected += unit == '1' ? '1' : '0';
  EXPECT_EQ(keyed, expected);
}

}  // namespace
}  // namespace didada
