#include "port/loopback_port.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace didada {
namespace {

constexpr std::int64_t kStart = 1'000'000'000;
constexpr std::int64_t kTick = 20'000;

// The loop's side: pass k at kStart + k·τ, its key written after the port has been told the
// pass's time; what it hears is handed over timed, with nothing to poll.
TEST(LoopbackPort, EachKeyWriteIsHeardAtTheNextPass) {
  LoopbackPort port;
  EXPECT_FALSE(port.Polled());
  port.OnLoopStart(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(kStart)));
  const auto idle = port.NextTimedLevels(kStart);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->timeNs, kStart);
  EXPECT_EQ(idle->levels, LineLevels{}) << "key up at the start";
  EXPECT_FALSE(port.NextTimedLevels(Port::kNever));

  struct Write {
    std::int64_t pass;
    bool keyDown;
  };
  const Write writes[] = {{0, true}, {3, true}, {5, false}, {6, true}};
  for (const Write& write : writes) {
    SCOPED_TRACE(write.pass);
    const std::int64_t passNs = kStart + write.pass * kTick;
    EXPECT_EQ(port.OnPassTime(passNs), Port::kNever);
    port.SetKeyingLine(write.keyDown);
    EXPECT_EQ(port.SignalPresent(), write.keyDown);
    EXPECT_FALSE(port.NextTimedLevels(passNs)) << "not heard in the pass that wrote it";
    const auto heard = port.NextTimedLevels(passNs + kTick);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->levels, (LineLevels{write.keyDown, false}));
    EXPECT_GT(heard->timeNs, passNs);
    EXPECT_LE(heard->timeNs, passNs + kTick);
  }

  // Two writes in one pass: the line shows the last.
  port.OnPassTime(kStart + 9 * kTick);
  port.SetKeyingLine(true);
  port.SetKeyingLine(false);
  const auto last = port.NextTimedLevels(Port::kNever);
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->levels.signal);
  EXPECT_FALSE(port.NextTimedLevels(Port::kNever));
}

}  // namespace
}  // namespace didada
