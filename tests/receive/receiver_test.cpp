#include "receive/receiver.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "support/receive_timeline.hpp"

namespace didada {
namespace {

using testing::Mark;
using testing::MorseRuns;
using testing::ReceiveTimeline;
using testing::RecordingSink;
using testing::SignalRun;
using testing::Space;
using testing::U;

constexpr const char* kParis = ".--. .- .-. .. ...-";  // ПАРИЖ

class ReceiverTest : public ::testing::Test {
 protected:
  // Runs of `unit` passes, marks and spaces alike, until the history holds nothing else; the line
  // is idle before and after.
  void Settle(std::int64_t unit) {
    timeline.Play(Space(unit));
    for (int i = 0; i < 4; ++i) timeline.Play({Mark(unit), Space(unit)});
  }
  void PlayWord(std::int64_t unit, std::int64_t pauseUnits) {
    timeline.Play(MorseRuns(kParis, unit));
    timeline.Play(Space(pauseUnits * unit));
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const std::string& text : sink.texts) texts.push_back(U(text));
    return texts;
  }

  RecordingSink sink;
  Receiver receiver{sink};
  ReceiveTimeline timeline{receiver};
};

TEST_F(ReceiverTest, StartsWithTheIndependentInitialValues) {
  EXPECT_EQ(receiver.RunPasses(), 0);
  EXPECT_EQ(receiver.Level(), 0);
  EXPECT_EQ(receiver.DotEstimate(), 1600);
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{2700, 8000, 16000}));
  EXPECT_EQ(receiver.RunHistory(), (std::array<std::int64_t, 6>{1600, 1600, 1600, 1600, 1600, 1600}));
  // Without port access no change ever comes: level stays 0, so no gap is timed, and the speed
  // rests on the initial estimate.
  for (int pass = 0; pass < 40'000; ++pass) receiver.OnTimingTick();
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(receiver.RunPasses(), 40'000);
  EXPECT_EQ(receiver.OnSecondGate(1'000'000), 3125);
}

// The first read counts as a change while RunPasses is still 0; that zero run makes every
// threshold 0 until it leaves the history at the seventh change.
TEST_F(ReceiverTest, FirstPassOnAnIdleLineGivesADotAndZeroThresholds) {
  timeline.Play(Space(50));
  EXPECT_EQ(sink.TakeTrace(), "#");
  EXPECT_EQ(receiver.RunHistory(), (std::array<std::int64_t, 6>{0, 1600, 1600, 1600, 1600, 1600}));
  EXPECT_EQ(receiver.DotEstimate(), 0);
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{0, 0, 0}));
  EXPECT_EQ(receiver.OnSecondGate(50'000), std::nullopt);

  // Warm-up: every mark is a dash, every space a letter gap, and no gap tick fires even in a long
  // space. At the seventh change the thresholds follow the signal again.
  timeline.Play({Mark(10), Space(5000), Mark(10), Space(10), Mark(10)});
  EXPECT_EQ(sink.TakeTrace(), "__$__$__");
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{0, 0, 0}));
  timeline.Play(Space(10));
  EXPECT_EQ(sink.TakeTrace(), "#");
  EXPECT_EQ(receiver.DotEstimate(), 10);
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{17, 49, 98}));
  EXPECT_EQ(U(sink.line.Text()), "#_ТТ_#");
}

TEST_F(ReceiverTest, FirstPassDuringAMarkAddsNothing) {
  timeline.Play({Mark(50), Space(10)});
  EXPECT_EQ(sink.TakeTrace(), "~$");
  EXPECT_EQ(sink.line.Text(), "$");
}

TEST_F(ReceiverTest, WordsPartedByTwelveUnitsArriveOneTextEach) {
  timeline.Play(Space(1200));
  for (int word = 0; word < 3; ++word) PlayWord(100, 12);
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{173, 502, 1004}));
  // The first text starts with the dot of the first pass; its first elements were classified
  // with zero thresholds (the dot and dash of П as dashes).
  EXPECT_EQ(Texts(), (std::vector<std::string>{"#_ТТНАРИЖ_", "_ПАРИЖ_", "_ПАРИЖ_"}));
  EXPECT_EQ(sink.line.Text(), "");
}

TEST_F(ReceiverTest, WordsPartedBySevenUnitsStayInOneText) {
  timeline.Play(Space(1200));
  PlayWord(100, 12);
  PlayWord(100, 7);
  PlayWord(100, 12);
  // A change of language takes effect with the next piece; letters decoded before keep theirs.
  PlayWord(100, 7);
  sink.mode = LanguageMode::English;
  PlayWord(100, 12);
  ASSERT_EQ(sink.texts.size(), 3u);
  EXPECT_EQ(U(sink.texts[1]), "_ПАРИЖ__ПАРИЖ_");
  EXPECT_EQ(U(sink.texts[2]), "_ПАРИЖ__PARIV_");
}

// Each case runs in a receiver settled at 100-pass units (thresholds 173, 502, 1004), after a run
// of the other level; the trace holds what the case run gives while it lasts and when it ends.
struct RunCase {
  SignalRun run;
  const char* trace;
};

TEST_F(ReceiverTest, ClassifiesAgainstTheThresholdsExactly) {
  const RunCase cases[] = {
      {Mark(173), "#"},      {Mark(174), "$"},       {Mark(5'000'000), "$"},  // a mark is never cut by a timeout
      {Space(173), "~"},     {Space(174), "__"},     {Space(501), "__"},
      {Space(502), "____"},  // letter gap at 502 passes, then the end
      {Space(1003), "____"}, {Space(1004), "__|__"}, {Space(3'000'000), "__|__"},  // one word gap per pause
  };
  for (const RunCase& c : cases) {
    RecordingSink caseSink;
    Receiver caseReceiver(caseSink);
    ReceiveTimeline caseTimeline(caseReceiver);
    caseTimeline.Play({Space(100), Mark(100), Space(100), Mark(100), Space(100), Mark(100), Space(100)});
    if (c.run.level == 1) caseTimeline.Play(Mark(100));
    ASSERT_EQ(caseReceiver.Thresholds(), (ReceiverThresholds{173, 502, 1004}));
    caseSink.events.clear();
    caseTimeline.Play(c.run);
    caseTimeline.Play(SignalRun{1 - c.run.level, 1});
    // The first event ends the run before the case.
    const std::string trace = caseSink.TakeTrace();
    EXPECT_EQ(trace.substr(1), c.trace) << "level " << c.run.level << ", " << c.run.passes << " passes";
  }
}

TEST_F(ReceiverTest, AOnePassGlitchRulesTheNextSixChanges) {
  Settle(100);
  sink.events.clear();
  timeline.Play({Mark(100), Space(100), Mark(1), Space(100)});
  EXPECT_EQ(receiver.DotEstimate(), 1);
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{2, 6, 12}));
  timeline.Play({Mark(100), Space(100), Mark(100), Space(100), Mark(100), Space(100)});
  // Ordinary dots become dashes, ordinary element gaps letter gaps, and every space now reaches
  // the letter-gap and word-gap thresholds; the glitch itself is a dot.
  EXPECT_EQ(sink.TakeTrace(), "~#~#__|__$__|__$__|__#");
  EXPECT_EQ(receiver.DotEstimate(), 100);
  EXPECT_EQ(receiver.Thresholds(), (ReceiverThresholds{173, 502, 1004}));
}

TEST_F(ReceiverTest, ThresholdsForSmallEstimates) {
  struct Case {
    std::int64_t dot;
    ReceiverThresholds thresholds;
  };
  const Case cases[] = {
      {1, {2, 6, 12}}, {2, {3, 9, 18}}, {3, {5, 14, 28}}, {50, {86, 249, 498}}, {100, {173, 502, 1004}},
  };
  for (const Case& c : cases) {
    RecordingSink caseSink;
    Receiver caseReceiver(caseSink);
    ReceiveTimeline caseTimeline(caseReceiver);
    caseTimeline.Play(Space(c.dot));
    EXPECT_EQ(caseReceiver.Thresholds(), (ReceiverThresholds{0, 0, 0}));  // estimate 0
    for (int i = 0; i < 4; ++i) caseTimeline.Play({Mark(c.dot), Space(c.dot)});
    EXPECT_EQ(caseReceiver.DotEstimate(), c.dot);
    EXPECT_EQ(caseReceiver.Thresholds(), c.thresholds) << "estimate " << c.dot;
  }
}

TEST_F(ReceiverTest, ReceivedSpeedInCharactersPerMinute) {
  Settle(4167);
  ASSERT_EQ(receiver.DotEstimate(), 4167);
  EXPECT_EQ(receiver.OnSecondGate(50'000), 60);  // 59.995
  EXPECT_EQ(receiver.OnSecondGate(0), 0);
}

// RunPasses counts 999 999 999 and the next pass makes it 0, so a pause that long meets the
// letter-gap and word-gap thresholds once more. An idle line from start keeps zero thresholds and
// gets "__" at every wrap only.
TEST_F(ReceiverTest, RunPassesWrapsAndTheGapsFireAgain) {
  timeline.Play(Space(1));
  timeline.Hold(Receiver::kMaxRunPasses - 1);
  EXPECT_EQ(receiver.RunPasses(), Receiver::kMaxRunPasses);
  EXPECT_EQ(sink.TakeTrace(), "#");
  timeline.Hold(1);
  EXPECT_EQ(receiver.RunPasses(), 0);
  EXPECT_EQ(sink.TakeTrace(), "__");
  EXPECT_EQ(sink.line.Text(), "#__");

  RecordingSink steadySink;
  Receiver steady(steadySink);
  ReceiveTimeline steadyTimeline(steady);
  steadyTimeline.Play({Space(100), Mark(100), Space(100), Mark(100), Space(100), Mark(100), Space(100), Mark(100)});
  steadySink.events.clear();
  steadyTimeline.Play(Space(1));
  steadyTimeline.Hold(Receiver::kMaxRunPasses + 1004);
  EXPECT_EQ(steadySink.TakeTrace(), "#__|__|");
}

}  // namespace
}  // namespace didada
