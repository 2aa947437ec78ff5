#include "transmit/speed.hpp"

#include <gtest/gtest.h>
#include <tuple>

#include "transmit/keyer.hpp"
#include "transmit/keyer_control.hpp"
#include "transmit/wpm.hpp"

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

TEST(WordsPerMinute, ParisConventionAndTheControlInWholeWords) {
  EXPECT_DOUBLE_EQ(WordsPerMinute(61), 14.64);  // a unit of 82 ms: 1.2 s / 0.082 s
  EXPECT_DOUBLE_EQ(WordsPerMinute(125), 30.0);

  struct Step {
    int from, steps, to;
  };
  // Slow positions are less than a word apart and are skipped; fast ones more than a word
  // apart are taken one by one.
  const Step steps[] = {{25, 1, 27}, {25, -1, 24},  {25, 0, 25},   {1, -1, 1},   {128, 1, 128},
                        {1, 1, 5},   {100, 1, 101}, {100, -3, 99}, {28, -1, 27}, {25, 5, 32}};
  for (const Step& s : steps) {
    EXPECT_EQ(SpeedIndexSteppedByWpm(s.from, s.steps), s.to) << s.from << " " << s.steps;
  }
}

TEST(FarnsworthGapPermille, StretchesTheGapsToTheOverallSpeed) {
  const std::tuple<std::int64_t, double, std::int64_t> cases[] = {
      {125, 0, 1000},   // off
      {125, 30, 1000},  // the overall speed is the character speed
      {125, 40, 1000},  // faster than the signs can go: nothing to stretch
      {125, 15, 3632},  // 30 WPM characters at 15 WPM: (1800 - 558) / 342
      {61, 10, 2221},   // (878.4 - 372) / 228
  };
  for (const auto& [txSpeed, overall, permille] : cases) {
    EXPECT_EQ(FarnsworthGapPermille(txSpeed, overall), permille) << txSpeed << " " << overall;
  }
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

// The shape follows the control: weight within 2.5..4.5, the gap stretch recomputed from the
// speed of the moment; weight 3 and no overall speed leave every unit whole.
TEST_F(KeyerControlTest, ShapeFromWeightAndOverallSpeedFollowsTheSpeed) {
  struct Case {
    double weight, overallWpm;
    int speedIndex;
    std::int64_t dash, gap;
  };
  const Case cases[] = {
      {3.0, 0, 25, 1000, 1000}, {4.5, 0, 25, 1500, 1000},  {2.5, 0, 25, 833, 1000},   {9.0, 0, 25, 1500, 1000},
      {1.0, 0, 25, 833, 1000},  {3.0, 10, 25, 1000, 2221}, {3.0, 10, 10, 1000, 1000},  // 7.44 WPM signs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weight << " " << c.overallWpm << " " << c.speedIndex);
    control_.OnSpeedChange(c.speedIndex);
    control_.SetShape(c.weight, c.overallWpm);
    EXPECT_EQ(keyer_.DashPermille(), c.dash);
    EXPECT_EQ(keyer_.GapPermille(), c.gap);
  }
  control_.OnSpeedChange(41);  // 29.76 WPM signs at 10 WPM overall
  EXPECT_EQ(keyer_.GapPermille(), FarnsworthGapPermille(124, 10));
}

}  // namespace
}  // namespace didada
