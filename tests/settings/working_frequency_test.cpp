/*
 * Checks how the shown frequency text is picked from two sources, a band chosen from a list and a
 * measurement worked out from counted level changes. SelectBand and OnGate feed the two sources at
 * any time, and TakeOverSource decides which one Text shows: true for the measurement, false for
 * the band. The tests hand counts to OnGate directly, while FrequencyCounter, which collects such
 * counts, is tested by itself, once across two threads. The last test reads the band list resource
 * and parses it.
 */
#include "settings/working_frequency.hpp"

#include <atomic>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

#include "settings/station_settings.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using ::testing::ElementsAre;
using testing::W;

// Both inputs arrive before a source is chosen and neither is shown, yet the band is remembered:
// it appears as soon as the list source is taken over.
TEST(WorkingFrequency, IsEmptyUntilTheSourceIsFirstTakenOver) {
  WorkingFrequency frequency;
  frequency.SelectBand("14,0");
  frequency.OnGate(300, "20", "-0.5");
  EXPECT_EQ(frequency.Text(), "");
  frequency.TakeOverSource(false);
  EXPECT_EQ(frequency.Text(), "14,0");
}

TEST(WorkingFrequency, ListSourceShowsThePickedBandOnly) {
  WorkingFrequency frequency;
  frequency.TakeOverSource(false);
  EXPECT_EQ(frequency.Text(), "");
  frequency.SelectBand("14,0");
  EXPECT_EQ(frequency.Text(), "14,0");
  // This gate works out to 300 / 20 = 15, which must not push the picked band off the display.
  frequency.OnGate(300, "20", "");
  EXPECT_EQ(frequency.Text(), "14,0");
  frequency.SelectBand(std::nullopt);
  EXPECT_EQ(frequency.Text(), "");
}

// The multiplier and intermediate-frequency texts as the settings dialog holds them.
struct GateCase {
  std::uint64_t changes;
  std::string multiplier;    // typed into the digits-only field
  std::string intermediate;  // UTF-8
  std::string text;
};

// Empty on purpose: it only ties the parameter type to the suite.
class MeasuredFrequencyTest : public ::testing::TestWithParam<GateCase> {};

// The texts pass through StationSettings first, so OnGate receives what the fields hold, not what
// was typed. A typed "-20" or "" reaches it as multiplier "0".
TEST_P(MeasuredFrequencyTest, IsChangesPerMultiplierPlusIntermediate) {
  StationSettings settings;
  settings.setFieldText(SettingsField::OscillatorMultiplier, GetParam().multiplier);
  settings.setFieldText(SettingsField::IntermediateFrequency, W(GetParam().intermediate));
  WorkingFrequency frequency;
  frequency.TakeOverSource(true);
  frequency.OnGate(GetParam().changes, settings.fieldText(SettingsField::OscillatorMultiplier),
                   settings.fieldText(SettingsField::IntermediateFrequency));
  EXPECT_EQ(frequency.Text(), GetParam().text);
}

// The first case is 300 / 20 - 0.5 = 14.5. An intermediate text without a number, such as "ПЧ" or
// "", adds nothing: 10 / 20 gives 0.5. With its comma skipped, "8,865" reads as 8865, so 1000 /
// 1000 + 8865 = 8866.
INSTANTIATE_TEST_SUITE_P(Cases, MeasuredFrequencyTest,
                         ::testing::Values(GateCase{300, "20", "-0.5", "14.5"},  //
                                           GateCase{0, "20", "-0.5", "-0.5"},    // no signal gives F
                                           GateCase{0, "7", "7.03", "7.03"},     //
                                           GateCase{211, "30", "ПЧ", "7.03333333333333"},
                                           GateCase{140735, "10000", "", "14.0735"}, GateCase{10, "20", "", "0.5"},
                                           GateCase{0, "1", "", "0"},
                                           GateCase{1000, "1000", "8,865", "8866"},  // the comma is skipped
                                           GateCase{300, "-20", "", ""},             // refused: multiplier "0"
                                           GateCase{300, "", "", ""}));

TEST(WorkingFrequency, ZeroMultiplierKeepsTheLastMeasurement) {
  WorkingFrequency frequency;
  frequency.TakeOverSource(true);
  frequency.OnGate(300, "0", "1");
  EXPECT_EQ(frequency.Measured(), std::nullopt);
  EXPECT_EQ(frequency.Text(), "");
  frequency.OnGate(300, "20", "-0.5");
  // The whole gate is ignored, not just its count: the new intermediate "3" does not shift the
  // kept 14.5 either.
  frequency.OnGate(900, "0", "3");
  EXPECT_EQ(frequency.Measured(), 14.5);
  EXPECT_EQ(frequency.Text(), "14.5");
}

// The gate comes in while the band is on display, and its 300 / 20 = 15 is kept for the later
// switch. The band survives the switch in the same way.
TEST(WorkingFrequency, SwitchingSourceUsesTheLastGateWithoutRecomputing) {
  WorkingFrequency frequency;
  frequency.SelectBand("7,0");
  frequency.TakeOverSource(false);
  frequency.OnGate(300, "20", "");
  EXPECT_EQ(frequency.Text(), "7,0");
  frequency.TakeOverSource(true);
  EXPECT_EQ(frequency.Text(), "15");
  frequency.TakeOverSource(false);
  EXPECT_EQ(frequency.Text(), "7,0");
}

TEST(FrequencyCounter, TakeReadsAndClearsAndWrapsAfterNineMillionsAndMore) {
  FrequencyCounter counter;
  EXPECT_EQ(counter.TakeCount(), 0u);
  for (int i = 0; i < 300; ++i) counter.OnLevelChange();
  EXPECT_EQ(counter.TakeCount(), 300u);
  EXPECT_EQ(counter.TakeCount(), 0u);
  // Starts from zero because the take before it cleared the counter. Being left with 2 fits a
  // count that starts over at 10,000,000.
  for (int i = 0; i < 10'000'002; ++i) counter.OnLevelChange();
  EXPECT_EQ(counter.TakeCount(), 2u);
}

// The worker counts while the GUI thread takes: no change is lost or counted twice.
TEST(FrequencyCounter, EveryChangeLandsInExactlyOneGate) {
  FrequencyCounter counter;
  // Well below the ten million of the test above, so even one late take holding every change does
  // not wrap.
  constexpr std::uint64_t kChanges = 2'000'000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (std::uint64_t i = 0; i < kChanges; ++i) counter.OnLevelChange();
    done.store(true);
  });
  std::uint64_t total = 0;
  while (!done.load()) total += counter.TakeCount();
  worker.join();
  // Picks up changes counted after the loop's last take but before `done` was seen. The join comes
  // first, so nothing can be added after this take.
  total += counter.TakeCount();
  EXPECT_EQ(total, kChanges);
}

TEST(BandList, TheResourceHoldsTheNineteenBandsInOrder) {
  std::ifstream in(DIDADA_BAND_LIST_FILE, std::ios::binary);
  // Stops the test here, as the comparison below would only report an empty list.
  ASSERT_TRUE(in) << DIDADA_BAND_LIST_FILE;
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string resource((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(ParseBandList(resource),
              ElementsAre("1,8", "3,5", "7,0", "10,0", "14,0", "18,1", "21,0", "25,0", "28,0", "144", "420", "1260",
                          "5650", "10000", "47000", "75500", "120000", "142000", "241000"));
  // The carriage returns are dropped, and the line end after "3,5" does not produce an empty third
  // band.
  EXPECT_THAT(ParseBandList("1,8\r\n3,5\r\n"), ElementsAre("1,8", "3,5"));
}

}  // namespace
}  // namespace didada
