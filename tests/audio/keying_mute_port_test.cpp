#include "audio/keying_mute_port.hpp"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "port/split_port.hpp"

namespace didada {
namespace {

// A timed input whose changes the test queues; it records the keying it is told of.
class FakeInput final : public Port {
 public:
  void SetKeyingLine(bool keyDown) override { keyed.push_back(keyDown); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    if (changes.empty() || changes.front().timeNs > untilNs) return std::nullopt;
    const TimedLevels next = changes.front();
    changes.pop_front();
    return next;
  }
  std::deque<TimedLevels> changes;
  std::vector<bool> keyed;
};

constexpr LineLevels M{true, false};   // signal present
constexpr LineLevels S{false, false};  // no signal
constexpr std::int64_t kTail = 150;

// One step of the worker: the input's changes up to `passNs` are queued, the pass's time is
// given, the key is set when `key` says so, then the pass takes what the port hands over.
struct Step {
  std::int64_t passNs;
  std::vector<TimedLevels> arriving;
  int key = -1;  // -1: untouched, 0 up, 1 down
};

struct MuteCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<TimedLevels> shown;
};

const MuteCase kCases[] = {
    {"ReceivedWhileNotKeyingPassesAsItIs", {{30, {{0, S}, {10, M}, {20, S}}}}, {{0, S}, {10, M}, {20, S}}},
    {"OwnSignalAndItsTailAreDropped",
     {{50, {{0, S}}},
      {100, {}, 1},
      {160, {{105, M}, {150, S}}, 0},
      {300, {{200, M}, {250, S}}},
      {500, {{400, M}, {450, S}}}},
     {{0, S}, {400, M}, {450, S}}},
    {"AMarkShownWhenTheKeyGoesDownEndsThere",
     {{20, {{0, S}, {10, M}}}, {30, {}, 1}, {60, {{40, S}}, 0}, {400, {{350, M}}}},
     {{0, S}, {10, M}, {30, S}, {350, M}}},
    {"AMarkBegunInTheTailIsNotShownHalfway",
     {{50, {{0, S}}}, {100, {}, 1}, {160, {}, 0}, {400, {{300, M}, {350, S}}}, {600, {{500, M}}}},
     {{0, S}, {500, M}}},
    {"ChangesStampedBeforeTheKeyWentDownStillCount",
     {{50, {{0, S}}}, {100, {}, 1}, {120, {{90, M}, {95, S}, {110, M}}}},
     {{0, S}, {90, M}, {95, S}}},
};

class KeyingMutePortTest : public ::testing::TestWithParam<MuteCase> {};

std::string Show(const std::vector<TimedLevels>& changes) {
  std::string text;
  for (const TimedLevels& c : changes) text += std::to_string(c.timeNs) + (c.levels == M ? "m " : "s ");
  return text;
}

TEST_P(KeyingMutePortTest, ShowsOnlyWhatWasNotTheStationsOwnKeying) {
  auto input = std::make_unique<FakeInput>();
  FakeInput& fake = *input;
  KeyingMutePort port(std::move(input), kTail);
  std::vector<TimedLevels> shown;
  for (const Step& step : GetParam().steps) {
    fake.changes.insert(fake.changes.end(), step.arriving.begin(), step.arriving.end());
    port.OnPassTime(step.passNs);
    if (step.key >= 0) port.SetKeyingLine(step.key == 1);
    while (const auto change = port.NextTimedLevels(step.passNs)) shown.push_back(*change);
  }
  EXPECT_EQ(Show(shown), Show(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Table, KeyingMutePortTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyingMutePort, IsLeftOutWhenTurnedOffAndHearsTheKeyingBehindASplitPort) {
  auto plain = std::make_unique<FakeInput>();
  Port* raw = plain.get();
  EXPECT_EQ(MuteWhileKeying(std::move(plain), KeyingMute{.enabled = false}).get(), raw);

  // Audio in, keying on another port: the input is told of the keying as well.
  auto input = std::make_unique<FakeInput>();
  auto key = std::make_unique<FakeInput>();
  FakeInput& heard = *input;
  FakeInput& keyed = *key;
  SplitPort split(MuteWhileKeying(std::move(input), {}), std::move(key));
  split.SetKeyingLine(true);
  split.SetKeyingLine(false);
  EXPECT_EQ(heard.keyed, (std::vector<bool>{true, false}));
  EXPECT_EQ(keyed.keyed, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace didada
