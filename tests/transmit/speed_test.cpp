#include "transmit/speed.hpp"

#include <gtest/gtest.h>

#include "transmit/keyer.hpp"
#include "transmit/keyer_control.hpp"

namespace didada {
namespace {

TEST(TxSpeedFor, SpinControlPositions) {
  const std::pair<int, std::int64_t> cases[] = {{1, 21},   {5, 25},   {10, 31},  {20, 49},    {25, 61},   {30, 76},
                                                {40, 119}, {50, 185}, {64, 345}, {100, 1712}, {128, 5950}};
  for (const auto& [index, speed] : cases) EXPECT_EQ(TxSpeedFor(index), speed) << "index " << index;
}

TEST(UnitLoopsFor, PassesPerUnitToTheNearestHalvesToEven) {
  EXPECT_EQ(UnitLoopsFor(1'000'000, 61), 81967);  // 82 ms at a million passes a second
  EXPECT_EQ(UnitLoopsFor(61, 10), 30);            // 30.5
  EXPECT_EQ(UnitLoopsFor(63, 10), 32);            // 31.5
  EXPECT_EQ(UnitLoopsFor(0, 61), 0);              // no window closed yet
  EXPECT_EQ(UnitLoopsFor(1000, 0), 0);
}

class KeyerControlTest : public ::testing::Test {
 protected:
  Keyer keyer_;
  KeyerControl control_{keyer_};
};

TEST_F(KeyerControlTest, StartsAtIndex25WithNothingShownAndUnitLoopsUnset) {
  EXPECT_EQ(control_.SpeedIndex(), 25);
  EXPECT_EQ(control_.TxSpeed(), 61);
  EXPECT_EQ(control_.ShownTxSpeed(), std::nullopt);
  EXPECT_EQ(control_.LoopRate(), 0);
  EXPECT_EQ(keyer_.UnitLoops(), std::nullopt);
  EXPECT_FALSE(keyer_.Auto());
}

// The start-up sequence: mode initialisations at 350, 700 and 1050 ms around the first gate.
TEST_F(KeyerControlTest, UnitLoopsRestsOnTheLoopRateOfTheLastEvent) {
  control_.SetLoopRate(5000);
  EXPECT_EQ(keyer_.UnitLoops(), std::nullopt);
  EXPECT_EQ(control_.ShownTxSpeed(), std::nullopt);  // "Перед" until the first initialisation

  control_.SetLoopRate(0);
  control_.OnModeInitialisation(false);  // 350 ms
  EXPECT_EQ(control_.ShownTxSpeed(), 61);
  EXPECT_EQ(keyer_.UnitLoops(), 0);
  control_.OnModeInitialisation(false);  // 700 ms
  control_.SetLoopRate(1220);            // 1000 ms: the first gate
  EXPECT_EQ(keyer_.UnitLoops(), 0);
  control_.OnModeInitialisation(false);  // 1050 ms
  EXPECT_EQ(keyer_.UnitLoops(), 100);

  control_.SetLoopRate(2440);
  EXPECT_EQ(keyer_.UnitLoops(), 100);
  control_.OnAutoChange(true);
  EXPECT_EQ(keyer_.UnitLoops(), 200);
  EXPECT_TRUE(keyer_.Auto());
  control_.OnAutoChange(false);
  EXPECT_FALSE(keyer_.Auto());
}

TEST_F(KeyerControlTest, AutoChangeAloneLeavesTheLabelUnshown) {
  control_.OnAutoChange(true);
  EXPECT_EQ(control_.ShownTxSpeed(), std::nullopt);
  EXPECT_EQ(keyer_.UnitLoops(), 0);
  EXPECT_TRUE(keyer_.Auto());
}

TEST_F(KeyerControlTest, SpeedChangeShowsTheSpeedAndRecomputesUnitLoops) {
  control_.SetLoopRate(1220);
  control_.OnSpeedChange(50);
  EXPECT_EQ(control_.SpeedIndex(), 50);
  EXPECT_EQ(control_.TxSpeed(), 185);
  EXPECT_EQ(control_.ShownTxSpeed(), 185);
  EXPECT_EQ(keyer_.UnitLoops(), 33);  // 32.97

  control_.OnSpeedChange(0);  // outside the spin control's range: its nearest end
  EXPECT_EQ(control_.SpeedIndex(), 1);
  EXPECT_EQ(control_.TxSpeed(), 21);
  control_.OnSpeedChange(500);
  EXPECT_EQ(control_.TxSpeed(), 5950);
}

}  // namespace
}  // namespace didada
