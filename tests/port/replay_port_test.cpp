/*
 * Tests how a timing text becomes a line level that changes with time. The text is parsed into
 * runs of mark or space, a ReplayPort built from them gets its zero point from OnLoopStart, and
 * the level is then read by time with SignalAt or change by change with NextTimedLevels. Before
 * that start there is no change to hand over and the line reads space. PassReplayPort is measured
 * in passes instead of time: one ReadLevels call uses up one pass.
 */
#include "port/replay_port.hpp"

#include <gtest/gtest.h>

#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;
using testing::W;
using Clock = std::chrono::steady_clock;

constexpr bool kMark = true;
constexpr bool kSpace = false;

std::int64_t Ns(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Text that does not parse fails the test and gives no runs, so the caller goes on with an empty
// list. ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in a
// function that returns one.
std::vector<ReplayRun> Parsed(std::string_view text) {
  auto parsed = ParseReplayTiming(text);
  if (!parsed) {
    ADD_FAILURE() << "line " << parsed.error().line << ": " << testing::U(parsed.error().reason);
    return {};
  }
  return *std::move(parsed);
}

TEST(ParseReplayTiming, ReadsRunsSkippingBlanksAndComments) {
  const auto runs = Parsed(
      "# CQ at 20 wpm\r\n"
      "mark 60ms\r\n"
      "\r\n"
      "  space\t180ms   # letter gap\n"
      "mark 700us\n"
      "space 5 ms\n"
      "mark 1us");  // no line end after the last line
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_TRUE(runs[0].mark);
  EXPECT_EQ(runs[0].length, 60ms);
  EXPECT_FALSE(runs[1].mark);
  EXPECT_EQ(runs[1].length, 180ms);
  EXPECT_EQ(runs[2].length, 700us);
  EXPECT_EQ(runs[3].length, 5ms);
  EXPECT_EQ(runs[4].length, 1us);
  EXPECT_TRUE(Parsed("").empty());
  EXPECT_TRUE(Parsed("# nothing\n\n   \n").empty());
}

TEST(ParseReplayTiming, FirstMalformedLineIsTheError) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* reason;  // UTF-8, the start of the reason
  };
  const Case cases[] = {
      {"mark 60ms\nmark 60xs\n", 2, "ожидается длительность"},
      {"mark 60ms\n# c\nbeep 60ms\n", 3, "ожидается mark или space"},
      {"Mark 60ms", 1, "ожидается mark или space"},
      {"mark60ms", 1, "ожидается mark или space"},
      {"mark 0ms", 1, "ожидается длительность"},
      {"mark -5ms", 1, "ожидается длительность"},
      {"mark +5ms", 1, "ожидается длительность"},
      {"mark 1.5ms", 1, "ожидается длительность"},
      {"mark 60", 1, "ожидается длительность"},
      {"mark", 1, "ожидается длительность"},
      {"mark ms", 1, "ожидается длительность"},
      {"mark 60ms 20ms", 1, "ожидается длительность"},
      {"mark 60 s", 1, "ожидается длительность"},
      {"space 99999999999999999999999us", 1, "слишком большая длительность"},
      {"space 1000000000000000ms", 1, "слишком большая длительность"},
      {"space 600000000000ms\nspace 600000000000ms\n", 2, "слишком большая длительность"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseReplayTiming(c.text);
    ASSERT_FALSE(parsed.ok());
    const ReplayParseError& error = parsed.error();
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.reason.rfind(W(c.reason), 0), 0u) << testing::U(error.reason);
  }
}

TEST(ReplayPort, TheSignalFollowsTheRunsFromTheLoopStart) {
  // Neighbouring runs of one level make one longer run.
  ReplayPort port(Parsed("mark 60ms\nspace 20ms\nspace 160ms\nmark 700us\n"));
  const Clock::time_point start = Clock::time_point{} + 1h;
  EXPECT_EQ(port.SignalAt(start), kSpace);  // not started yet: the line is idle
  port.OnLoopStart(start);

  struct Step {
    Clock::duration at;
    bool mark;
  };
  // The runs end at 60, 80, 240 and 240.7 ms, and the joined space lasts from 60 to 240 ms. A run
  // owns its first instant but not its end: 60 ms - 1 ns is still mark, 60 ms is space.
  const Step steps[] = {
      {-1us, kSpace},          {0us, kMark},          {60ms - 1ns, kMark},
      {60ms, kSpace},          {240ms - 1ns, kSpace}, {240ms, kMark},
      {240700us - 1ns, kMark}, {240700us, kSpace},    {240700us + 1h, kSpace},  // space after the last run
  };
  for (const Step& step : steps) {
    EXPECT_EQ(port.SignalAt(start + step.at), step.mark) << step.at.count() << " ns";
  }
  // Going back in time finds the run again.
  EXPECT_EQ(port.SignalAt(start + 30ms), kMark);
  EXPECT_EQ(port.SignalAt(start + 100ms), kSpace);
  // A later start replays from the beginning.
  port.OnLoopStart(start + 10h);
  EXPECT_EQ(port.SignalAt(start + 10h + 59ms), kMark);
}

// The loop is handed every change at its time, the start's level first, with nothing polled.
TEST(ReplayPort, HandsEachChangeOverAtItsTime) {
  ReplayPort port(Parsed("mark 60ms\nspace 20ms\nspace 160ms\nmark 700us\n"));
  EXPECT_FALSE(port.Polled());
  EXPECT_FALSE(port.NextTimedLevels(Port::kNever)) << "nothing before the start";
  const Clock::time_point start = Clock::time_point{} + 1h;
  port.OnLoopStart(start);
  struct Change {
    Clock::duration at;
    bool mark;
  };
  // Four runs give four changes, not five: the two spaces make one change at 60 ms, and the end of
  // the last mark adds the return to space at 240.7 ms.
  const Change changes[] = {{0ms, kMark}, {60ms, kSpace}, {240ms, kMark}, {240700us, kSpace}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.at.count());
    // The limit is inclusive. One nanosecond short of the change nothing is handed over and
    // nothing is lost, since the next call still gets it.
    EXPECT_FALSE(port.NextTimedLevels(Ns(start + change.at) - 1));
    const auto next = port.NextTimedLevels(Ns(start + change.at));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->timeNs, Ns(start + change.at));
    EXPECT_EQ(next->levels, (LineLevels{change.mark, false}));
  }
  EXPECT_FALSE(port.NextTimedLevels(Port::kNever)) << "the line stays idle after the last run";

  // A space at the end runs on into the idle line without a further change, so mark then space
  // gives two levels, while a closing mark is followed by one more.
  const std::vector<std::pair<const char*, std::vector<bool>>> files = {
      {"", {kSpace}},                                      // an empty file: the idle line alone
      {"space 5ms\nmark 5ms\n", {kSpace, kMark, kSpace}},  // the last mark ends in the idle line
      {"mark 5ms\nspace 5ms\n", {kMark, kSpace}},
  };
  for (const auto& [text, expected] : files) {
    SCOPED_TRACE(text);
    ReplayPort replay(Parsed(text));
    replay.OnLoopStart(start);
    std::vector<bool> heard;
    while (const auto next = replay.NextTimedLevels(Port::kNever)) heard.push_back(next->levels.signal);
    EXPECT_EQ(heard, expected);
  }
}

TEST(ReplayPort, OpenReadsTheFile) {
  TempFolder folder;
  auto opened = ReplayPort::Open(folder.Write("cq.txt", "mark 50ms\nspace 50ms\n"));
  ASSERT_TRUE(opened.ok());
  auto& port = **opened;
  const Clock::time_point start = Clock::now();
  port.OnLoopStart(start);
  EXPECT_EQ(port.SignalAt(start + 10ms), kMark);
  EXPECT_EQ(port.SignalAt(start + 60ms), kSpace);
}

TEST(ReplayPort, OpenFailuresNameTheFileAndTheLine) {
  TempFolder folder;
  auto bad = ReplayPort::Open(folder.Write("bad.txt", "mark 60ms\n\nspace 60xs\n"));
  ASSERT_FALSE(bad.ok());
  const PortError& malformed = bad.error();
  EXPECT_EQ(malformed.kind, PortErrorKind::ReplayFile);
  EXPECT_EQ(malformed.device, (folder.path() / "bad.txt").string());
  EXPECT_EQ(malformed.detail, W("строка 3: space 60xs"));

  auto missing = ReplayPort::Open(folder.path() / "missing.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().reason, W("нет такого файла или папки"));
  EXPECT_EQ(missing.error().detail.rfind("open: ", 0), 0u);

  auto folderItself = ReplayPort::Open(folder.path());
  ASSERT_FALSE(folderItself.ok());
  EXPECT_EQ(folderItself.error().reason, W("это папка, а не файл"));
}

TEST(ReplayPort, LongOffendingLinesAreShortened) {
  TempFolder folder;
  auto bad = ReplayPort::Open(folder.Write("long.txt", "mark " + std::string(200, '7') + "xs\n"));
  const std::string& detail = bad.error().detail;
  EXPECT_LT(detail.size(), 100u);
  EXPECT_TRUE(detail.ends_with("...")) << detail;
}

TEST(PassReplayPort, GivesEachRunsLevelForItsPassesThenSpace) {
  // A run of 0 passes gives no level at all: 2 + 1 + 0 + 1 makes 4 passes, read as MMsM.
  PassReplayPort port({{true, 2}, {false, 1}, {true, 0}, {true, 1}});
  EXPECT_TRUE(port.Polled());
  EXPECT_EQ(port.PassesLeft(), 4u);
  std::string levels;
  // Two reads more than there are passes: they give space and leave the count at 0 instead of
  // wrapping it below zero.
  for (int pass = 0; pass < 6; ++pass) levels += port.ReadLevels()->signal ? 'M' : 's';
  EXPECT_EQ(levels, "MMsMss");
  EXPECT_EQ(port.PassesLeft(), 0u);
}

}  // namespace
}  // namespace didada
