// The station's behaviour without a window: start-up order, send path, receive path, journal
// stamping, language switch, frequency source and signal line, on a fake view and a manual
// clock, the station loop stepped pass by pass.
#include "station/station_core.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "loop/decode_feed.hpp"
#include "loop/station_loop.hpp"
#include "port/loopback_port.hpp"
#include "port/port.hpp"
#include "station/station_schedule.hpp"
#include "support/cp1251_literals.hpp"
#include "support/receive_timeline.hpp"
#include "support/temp_folder.hpp"
#include "translate/translate.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;

// Records what the core shows, in UTF-8 for reading.
struct FakeView final : StationView {
  void ShowJournalLine(const std::string& line) override { journal.insert(journal.begin(), U(line)); }
  void ShowJournal(const std::vector<std::string>& lines) override {
    journal.clear();
    for (const std::string& line : lines) journal.push_back(U(line));
  }
  void ShowReceiveLine(const std::string& text) override {
    receiveLine.push_back(U(text));
    paintClockNs += receiveLinePaint.count();  // as a window laying out a long line
  }
  void ShowSignalLine(const std::string& text) override { signalLine.push_back(text); }
  void ShowTxSpeed(std::int64_t speed) override { txSpeed.push_back(speed); }
  void ShowReceivedSpeed(std::int64_t speed) override { rxSpeed.push_back(speed); }
  void ShowLanguage(LanguageMode mode) override { language.push_back(mode); }
  void ShowClock(const std::string& greenwich, const std::string& local) override { clock = {U(greenwich), U(local)}; }
  void ShowKeyCaption(int n, const std::string& caption) override { captions.push_back({n, U(caption)}); }
  void ShowGreenwichAdvice(const std::string& text) override { advice.push_back(U(text)); }
  void AppendTypingText(const std::string& text) override { typing += U(text); }
  void ShowError(const std::string& text) override { errors.push_back(U(text)); }
  SaveAnswer AskSaveJournal() override {
    ++asked;
    return answer;
  }
  bool AskPutBackJournal(std::size_t entries) override {
    offered.push_back(entries);
    return putBack;
  }

  std::vector<std::string> journal;  // newest first, as the window shows it
  std::vector<std::string> receiveLine, signalLine;
  std::chrono::nanoseconds receiveLinePaint{0};
  std::int64_t paintClockNs = 0;  // the core's repaint clock, moved only by the repaints
  std::vector<std::int64_t> txSpeed, rxSpeed;
  std::vector<LanguageMode> language;
  std::pair<std::string, std::string> clock;
  std::vector<std::pair<int, std::string>> captions;
  std::vector<std::string> advice;
  std::string typing;
  std::vector<std::string> errors;
  SaveAnswer answer = SaveAnswer::Cancel;
  int asked = 0;
  bool putBack = true;
  std::vector<std::size_t> offered;
};

// 2026-03-14 09:26:53 local time.
constexpr LocalReading kNoon{2026, 3, 14, 9, 26, 53};

struct Station : ::testing::Test {
  // A first word while the receiver learns a speed of 100 passes a unit; what it decodes is
  // not looked at (it may even switch to Russian).
  void WarmUp(testing::ReceiveTimeline& timeline) {
    timeline.Play(testing::MorseRuns(".... ....", 100));
    timeline.Play(testing::Space(20000));
    core.DrainReceiveEvents();
  }

  std::vector<std::string> JournalLines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < core.journal().size(); ++i) lines.push_back(U(core.journal().line(i)));
    return lines;
  }

  // Runs the timer table from start up to `untilMs` on a manual clock, as the GUI's timers
  // would, and returns the names of the actions in the order they ran (without the polls).
  std::vector<std::string> RunTimers(int untilMs) {
    std::vector<std::string> order;
    for (int ms = 0; ms <= untilMs; ++ms) {
      for (const StationTimerRow& row : kStationTimers) {
        if (ms < row.firstMs || (ms - row.firstMs) % (row.periodMs > 0 ? row.periodMs : 1) != 0) continue;
        const int firing = row.periodMs > 0 ? (ms - row.firstMs) / row.periodMs + 1 : 1;
        if ((row.periodMs == 0 && ms != row.firstMs) || (row.firings > 0 && firing > row.firings)) continue;
        Run(row.action);
        if (row.action != StationAction::PollFunctionKeys && row.action != StationAction::ClockTick) {
          order.push_back(StationActionName(row.action));
        }
      }
    }
    return order;
  }

  void Run(StationAction action) {
    switch (action) {
      case StationAction::LoadSettings:
        return core.LoadSettings();
      case StationAction::StartLoop:
        return;  // the worker is the shell's
      case StationAction::InitialiseModes:
        return core.InitialiseModes();
      case StationAction::SecondGate:
        return core.OnSecondGate(loopRate);
      case StationAction::StartupText:
        return core.SendStartupText();
      case StationAction::OpenJournal:
        return core.OpenJournalAtStart();
      case StationAction::PollFunctionKeys:
        return core.PollFunctionKeys({});
      case StationAction::ClockTick:
        return core.ClockTick(kNoon);
    }
  }

  testing::TempFolder folder;
  FakeView view;
  StationCore core{view, folder.path()};
  std::int64_t loopRate = 0;

  void SetUp() override {
    core.SetPaintClock([this] { return view.paintClockNs; });
  }
};

// "TEXT  F МГц DD:MM:YYYY__HH:mm:ss GMT"
const std::regex kStamp("^(.*)  (.*) МГц (\\d\\d:\\d\\d:\\d{4}__\\d\\d:\\d\\d:\\d\\d) GMT$");

TEST_F(Station, StartsUpInItsOrderAndJournalsTheStartupText) {
  const std::vector<std::string> expected = {"settings", "loop",         "modes", "modes",  "gate",
                                             "modes",    "startup-text", "gate",  "journal"};
  EXPECT_EQ(RunTimers(2700), expected);
  EXPECT_EQ(view.txSpeed, (std::vector<std::int64_t>{61, 61, 61}));
  EXPECT_EQ(view.language, std::vector<LanguageMode>{LanguageMode::Russian});
  // Greenwich is local time plus the correction, 0 hours until the settings say otherwise.
  EXPECT_EQ(view.clock, (std::pair<std::string, std::string>{"14:03:2026__09:26:53", "14:03:2026__09:26:53"}));
  EXPECT_TRUE(view.errors.empty());

  // No journal file: the start-up "Э" stays, stamped with an empty frequency.
  ASSERT_EQ(JournalLines(), std::vector<std::string>{"Э   МГц 14:03:2026__09:26:53 GMT"});
  EXPECT_EQ(view.journal, JournalLines());
}

TEST_F(Station, TheJournalFileReplacesTheStartupEntryAndAnUnreadableOneKeepsTheEntries) {
  folder.Write("ЖУРНАЛ.txt", "B\r\nA\r\n");
  RunTimers(2700);
  EXPECT_EQ(JournalLines(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(view.journal, JournalLines());

  // A folder in the file's place cannot be read: reported, the entries stay.
  std::filesystem::remove(folder / "ЖУРНАЛ.txt");
  std::filesystem::create_directory(folder / "ЖУРНАЛ.txt");
  std::filesystem::create_directory(folder / "ЖУРНАЛ.txt" / "x");
  core.SaveJournal();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].rfind("Журнал не сохранен: ", 0), 0u) << view.errors[0];
  EXPECT_EQ(JournalLines(), (std::vector<std::string>{"B", "A"}));

  core.ClearJournal();
  EXPECT_TRUE(JournalLines().empty());
  EXPECT_TRUE(view.journal.empty());
}

TEST_F(Station, SaveAndOpenTheJournalRoundTrip) {
  core.SendText(W("CQ"));
  core.SendText(W("DE R1ABC"));
  core.SaveJournal();
  const std::vector<std::string> saved = JournalLines();
  core.ClearJournal();
  core.OpenJournal();
  EXPECT_EQ(JournalLines(), saved);
  EXPECT_EQ(view.journal, saved);
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(Station, ASaveBeforeTheStartupOpenKeepsTheFileUnderTheEntries) {
  folder.Write("ЖУРНАЛ.txt", "B\r\nA\r\n");
  RunTimers(1500);  // the start-up letter is journaled, the file not yet read
  ASSERT_TRUE(core.SaveJournal());
  const std::vector<std::string> expected = {"Э   МГц 14:03:2026__09:26:53 GMT", "B", "A"};
  EXPECT_EQ(JournalLines(), expected);
  EXPECT_EQ(view.journal, expected) << "the window shows the merged journal";
  EXPECT_EQ(testing::ReadBytes(folder / "ЖУРНАЛ.txt"), W("Э   МГц 14:03:2026__09:26:53 GMT\r\nB\r\nA\r\n"));
}

// «Журнал не сохранён. Сохранить?» before each way of discarding unsaved entries (ВЫХОД and the
// close box both ask through ConfirmLeave), with each answer; a save that fails stops it.
TEST_F(Station, UnsavedEntriesAreAskedAboutBeforeTheyAreDiscarded) {
  enum class Trigger { Leave, Open, Clear };
  struct Case {
    Trigger trigger;
    SaveAnswer answer;
    bool saveFails;
    bool goesOn;
    std::vector<std::string> journal;  // afterwards; "NEW" stands for the new entry
    std::string file;                  // afterwards
  };
  const std::string kOld = "OLD\r\n";
  const std::string kBoth = "NEW\r\nOLD\r\n";
  const std::vector<std::string> kKept = {"NEW", "OLD"};
  const Case cases[] = {
      {Trigger::Leave, SaveAnswer::Save, false, true, kKept, kBoth},
      {Trigger::Leave, SaveAnswer::Discard, false, true, kKept, kOld},
      {Trigger::Leave, SaveAnswer::Cancel, false, false, kKept, kOld},
      {Trigger::Leave, SaveAnswer::Save, true, false, kKept, ""},
      {Trigger::Open, SaveAnswer::Save, false, true, kKept, kBoth},
      {Trigger::Open, SaveAnswer::Discard, false, true, {"OLD"}, kOld},
      {Trigger::Open, SaveAnswer::Cancel, false, false, kKept, kOld},
      {Trigger::Open, SaveAnswer::Save, true, false, kKept, ""},
      {Trigger::Clear, SaveAnswer::Save, false, true, {}, kBoth},
      {Trigger::Clear, SaveAnswer::Discard, false, true, {}, kOld},
      {Trigger::Clear, SaveAnswer::Cancel, false, false, kKept, kOld},
      {Trigger::Clear, SaveAnswer::Save, true, false, kKept, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "trigger " << static_cast<int>(c.trigger) << ", answer "
                                      << static_cast<int>(c.answer) << (c.saveFails ? ", save fails" : ""));
    testing::TempFolder data;
    data.Write("ЖУРНАЛ.txt", kOld);
    FakeView v;
    StationCore station(v, data.path());
    station.OpenJournalAtStart();
    // Nothing unsaved: no question.
    station.ClearJournal();
    station.OpenJournal();
    ASSERT_EQ(v.asked, 0);
    station.SendText("NEW");
    if (c.saveFails) {
      std::filesystem::remove(data / "ЖУРНАЛ.txt");
      std::filesystem::create_directories(data / "ЖУРНАЛ.txt" / "x");  // a folder in the file's place
    }
    v.answer = c.answer;
    bool wentOn = true;
    switch (c.trigger) {
      case Trigger::Leave:
        wentOn = station.ConfirmLeave();
        break;
      case Trigger::Open:
        station.OpenJournal();
        break;
      case Trigger::Clear:
        station.ClearJournal();
        break;
    }
    EXPECT_EQ(v.asked, 1);
    std::vector<std::string> journal;
    for (std::size_t i = 0; i < station.journal().size(); ++i) {
      const std::string line = U(station.journal().line(i));
      journal.push_back(line.rfind("NEW  ", 0) == 0 ? "NEW" : line);
    }
    EXPECT_EQ(journal, c.journal);
    if (c.trigger == Trigger::Leave) {
      EXPECT_EQ(wentOn, c.goesOn);
    }
    if (c.saveFails) {
      ASSERT_EQ(v.errors.size(), 1u);
      EXPECT_EQ(v.errors[0].rfind("Журнал не сохранен: ", 0), 0u) << v.errors[0];
      EXPECT_TRUE(station.journal().unsaved());
      continue;
    }
    EXPECT_TRUE(v.errors.empty());
    std::string file = testing::ReadBytes(data / "ЖУРНАЛ.txt");
    if (file.rfind("NEW  ", 0) == 0) file = "NEW" + file.substr(file.find("\r\n"));
    EXPECT_EQ(file, c.file);
    const bool newKept = !journal.empty() && journal[0] == "NEW";
    EXPECT_EQ(station.journal().unsaved(), newKept && c.answer != SaveAnswer::Save);
  }
}

// A run that ends without saving (kill -9): the next start offers its entries back after
// the start-up open.
TEST_F(Station, EntriesARunLeftUnsavedAreOfferedBackAtTheNextStart) {
  for (const bool putBack : {true, false}) {
    SCOPED_TRACE(putBack ? "Да" : "Нет");
    testing::TempFolder data;
    data.Write("ЖУРНАЛ.txt", "OLD\r\n");
    {
      FakeView v;
      StationCore killed(v, data.path());
      killed.OpenRecovery();
      killed.OpenJournalAtStart();
      killed.SendText("CQ");
      killed.SendText("DE R1ABC");
      EXPECT_TRUE(v.offered.empty());
    }
    FakeView v;
    v.putBack = putBack;
    StationCore next(v, data.path());
    next.OpenRecovery();
    next.OpenJournalAtStart();
    ASSERT_EQ(v.offered, std::vector<std::size_t>{2});
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < next.journal().size(); ++i) {
      const std::string line = U(next.journal().line(i));
      texts.push_back(line.substr(0, line.find("  ")));
    }
    if (putBack) {
      EXPECT_EQ(texts, (std::vector<std::string>{"DE R1ABC", "CQ", "OLD"}));
      EXPECT_TRUE(next.journal().unsaved());
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{"OLD"});
    }
    EXPECT_EQ(v.journal.size(), next.journal().size()) << "the window shows what was put back";
    EXPECT_TRUE(v.errors.empty());
    EXPECT_EQ(testing::ReadBytes(data / "ЖУРНАЛ.txt"), "OLD\r\n") << "the file is written only on request";

    // What was put back is still protected until the operator decides; Нет at ВЫХОД gives it up.
    auto offeredAtAStart = [&] {
      FakeView w;
      StationCore again(w, data.path());
      again.OpenRecovery();
      again.OpenJournalAtStart();
      return w.offered;
    };
    if (putBack) {
      const std::string recovery = testing::ReadBytes(data / "ЖУРНАЛ.txt.recovery");
      EXPECT_NE(recovery.find("\r\nDE R1ABC  "), std::string::npos) << recovery;
      v.answer = SaveAnswer::Discard;
      ASSERT_TRUE(next.ConfirmLeave());
    }
    EXPECT_TRUE(offeredAtAStart().empty());
  }
}

// With no journal file yet, the start-up open finds nothing to read: the entries made before
// it (the start-up letter) and after it are on no disk but the recovery file until a save.
TEST_F(Station, AKillAfterOpeningAMissingJournalLosesNoEntry) {
  testing::TempFolder data;
  {
    FakeView v;
    StationCore killed(v, data.path());
    killed.OpenRecovery();
    killed.SendText("CQ");
    killed.OpenJournalAtStart();
    killed.SendText("DE R1ABC");
  }
  FakeView v;
  StationCore next(v, data.path());
  next.OpenRecovery();
  next.OpenJournalAtStart();
  EXPECT_EQ(v.offered, std::vector<std::size_t>{2});
}

TEST_F(Station, LeavingJournalsTheUnfinishedReceivedTextBeforeItAsks) {
  testing::ReceiveTimeline timeline(core.receiver());
  WarmUp(timeline);
  core.OnLanguageBoxClicked(false);
  ASSERT_TRUE(core.SaveJournal());
  timeline.Play(testing::MorseRuns("-- --", 100));
  timeline.Play(testing::Space(400));  // no word gap: the text is still in the receive line
  view.answer = SaveAnswer::Save;
  ASSERT_TRUE(core.ConfirmLeave());
  EXPECT_EQ(view.asked, 1) << "the flushed text alone makes the journal unsaved";
  EXPECT_EQ(testing::ReadBytes(folder / "ЖУРНАЛ.txt").rfind("_M", 0), 0u);
  EXPECT_TRUE(core.receiveLineText().empty());
}

TEST_F(Station, AStallIsToldOnceAndTheNextSendLiftsTheHold) {
  KeyHold hold;
  core.SetKeyHold(&hold);
  core.OnStalls(0);
  EXPECT_TRUE(view.errors.empty());
  hold.Hold();  // as the stall guard does
  core.OnStalls(1);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].rfind("Ключ отпущен", 0), 0u) << view.errors[0];
  core.OnStalls(1);
  core.OnStalls(2);  // stalled again before the operator sent anything
  EXPECT_EQ(view.errors.size(), 1u);
  EXPECT_TRUE(hold.Held());
  core.SendTypedText("cq");
  EXPECT_FALSE(hold.Held());
  core.OnStalls(2);
  EXPECT_EQ(view.errors.size(), 1u);
  core.OnStalls(3);
  EXPECT_EQ(view.errors.size(), 2u);
}

TEST_F(Station, KeyLogProblemsAreEachToldOnce) {
  core.OnKeyLogProblems(0, 0);
  EXPECT_TRUE(view.errors.empty());
  core.OnKeyLogProblems(0, ENOSPC);
  core.OnKeyLogProblems(0, ENOSPC);
  core.OnKeyLogProblems(3, ENOSPC);
  core.OnKeyLogProblems(7, ENOSPC);
  ASSERT_EQ(view.errors.size(), 2u);
  EXPECT_EQ(view.errors[0], "Запись работы ключа в файл прервана: на диске нет места");
  EXPECT_EQ(view.errors[1], "Запись работы ключа неполна, потеряно записей: 3");
}

TEST_F(Station, TypedTextIsUpperCasedKeyedAndStamped) {
  core.ClockTick(kNoon);
  core.SendTypedText(W("cq de ёж"));
  std::smatch m;
  const std::string first = JournalLines().front();
  ASSERT_TRUE(std::regex_match(first, m, kStamp)) << first;
  EXPECT_EQ(m[1], "CQ DE ЁЖ");
  EXPECT_EQ(core.keyer().Progress().lastAppendedSend, 0u);  // handed to the keyer, not keyed yet

  // An empty line keys nothing and still makes an entry with an empty text part.
  core.SendTypedText("");
  EXPECT_EQ(JournalLines().front(), "   МГц 14:03:2026__09:26:53 GMT");
}

TEST_F(Station, BeforeTheFirstClockTickTheStampCarriesTheCaption) {
  core.SendText(W("TEST"));
  EXPECT_EQ(JournalLines().front(), "TEST   МГц Гринвичское время GMT");
}

TEST_F(Station, TheStampFollowsTheTimeZoneTheBandAndTheMeasuredFrequency) {
  core.settings().setFieldText(SettingsField::TimeZone, W("-3"));
  core.ClockTick(kNoon);
  EXPECT_EQ(core.greenwichText(), W("14:03:2026__06:26:53"));

  struct FixedSource final : FrequencySource {
    std::optional<double> TakeMeasurement(const StationSettings&) override { return value; }
    std::optional<double> value;
  } rig;
  core.SetFrequencySource(rig);

  core.InitialiseModes();  // "Авто" unticked: the band list is the source
  core.PickBand(W("3,5"));
  core.SendText(W("A"));
  EXPECT_EQ(JournalLines().front(), "A  3,5 МГц 14:03:2026__06:26:53 GMT");

  core.OnFreqAutoChange(true);  // now the measured value, none yet
  core.SendText(W("B"));
  EXPECT_EQ(JournalLines().front(), "B   МГц 14:03:2026__06:26:53 GMT");
  rig.value = 7.025;
  core.OnSecondGate(0);
  rig.value.reset();  // a gate without a measurement keeps the last one
  core.OnSecondGate(0);
  core.SendText(W("C"));
  EXPECT_EQ(JournalLines().front().rfind("C  7.025 МГц ", 0), 0u) << JournalLines().front();

  core.OnFreqAutoChange(false);
  core.PickBand(std::nullopt);  // a typed text over the band is never a band
  core.SendText(W("D"));
  EXPECT_EQ(JournalLines().front().rfind("D   МГц ", 0), 0u) << JournalLines().front();
}

TEST_F(Station, AGreenwichClockOffFromUtcIsToldOnceAndOneClickSetsTheCorrection) {
  // Local 09:26:53 at three hours east of Greenwich, the field still at its initial text.
  const ClockReadings moscow{kNoon, {2026, 3, 14, 6, 26, 53}};
  core.CheckGreenwichClock(moscow);
  core.CheckGreenwichClock(moscow);
  ASSERT_EQ(view.advice,
            (std::vector<std::string>{"Гринвичское время расходится с UTC системы на 3 ч: поставить ЧасПояс = -3?"}));
  core.TakeGreenwichAdvice();
  EXPECT_EQ(U(core.settings().fieldText(SettingsField::TimeZone)), "-3");
  core.ClockTick(kNoon);
  EXPECT_EQ(core.greenwichText(), W("14:03:2026__06:26:53"));
  core.CheckGreenwichClock(moscow);
  EXPECT_EQ(view.advice.back(), "");
  EXPECT_EQ(view.advice.size(), 2u);
}

TEST_F(Station, ThePulseCounterGivesTheMeasuredFrequencyAtTheGate) {
  core.settings().setFieldText(SettingsField::OscillatorMultiplier, "2");
  core.settings().setFieldText(SettingsField::IntermediateFrequency, "1");
  core.OnFreqAutoChange(true);
  for (int i = 0; i < 7; ++i) core.frequencyCounter().OnLevelChange();
  core.OnSecondGate(0);
  core.SendText(W("A"));
  EXPECT_EQ(JournalLines().front().rfind("A  4.5 МГц ", 0), 0u) << JournalLines().front();
}

TEST_F(Station, ASourceAskedAtEachLineStampsItsTextOnlyWithAutoAndNeverAnOldOne) {
  // What a rig source does: asked as each line is written, "" while the rig is not healthy.
  struct StampingSource final : FrequencySource {
    std::optional<double> TakeMeasurement(const StationSettings&) override { return 3.5; }
    std::optional<std::string> StampText() override {
      ++asked;
      return text;
    }
    std::string text;
    int asked = 0;
  } rig;
  core.SetFrequencySource(rig);
  core.InitialiseModes();
  core.PickBand(W("14"));

  rig.text = "7.012345";
  core.SendText(W("A"));  // "Авто" off: the band list, the rig is not asked
  EXPECT_EQ(JournalLines().front().rfind("A  14 МГц ", 0), 0u) << JournalLines().front();
  EXPECT_EQ(rig.asked, 0);

  core.OnFreqAutoChange(true);
  core.OnSecondGate(0);  // a gate measurement does not stand in for the stamp text
  core.SendText(W("B"));
  EXPECT_EQ(JournalLines().front().rfind("B  7.012345 МГц ", 0), 0u) << JournalLines().front();
  rig.text = "";  // the rig is lost: empty, not the 7.012345 of before nor the gate's 3.5
  core.SendText(W("C"));
  EXPECT_EQ(JournalLines().front().rfind("C   МГц ", 0), 0u) << JournalLines().front();
  EXPECT_EQ(rig.asked, 2);

  core.OnFreqAutoChange(false);
  core.SendText(W("D"));
  EXPECT_EQ(JournalLines().front().rfind("D  14 МГц ", 0), 0u) << JournalLines().front();
  EXPECT_EQ(rig.asked, 2);
}

TEST_F(Station, LanguageSwitchesByTheBoxAndBySentAndReceivedText) {
  core.OnLanguageBoxClicked(false);
  EXPECT_EQ(core.languageMode(), LanguageMode::English);
  core.SendTypedText("test");
  EXPECT_EQ(core.languageMode(), LanguageMode::English);
  core.SendTypedText(W("эхо"));  // upper-cased to ЭХО: Э switches
  EXPECT_EQ(core.languageMode(), LanguageMode::Russian);
  EXPECT_EQ(view.language, (std::vector<LanguageMode>{LanguageMode::English, LanguageMode::Russian}));

  // A received Ч switches too: "---." decodes to Ч in Russian, to nothing Latin in English.
  core.OnLanguageBoxClicked(false);
  testing::ReceiveTimeline timeline(core.receiver());
  timeline.Play(testing::MorseRuns("---.", 1600));
  timeline.Play(testing::Space(20000));
  core.DrainReceiveEvents();
  EXPECT_EQ(core.languageMode(), LanguageMode::English) << "nothing Russian decoded in English mode";
}

TEST_F(Station, FunctionKeysAppendTheirStoredTextsOncePerPress) {
  core.settings().setFieldText(SettingsField::CallSign, "R1ABC");
  core.settings().setFieldText(SettingsField::GeneralCall, "CQ CQ");
  core.settings().setFieldText(KeyTextField(5), "5NN");
  std::array<bool, 12> held{};
  held[0] = true;
  core.PollFunctionKeys(held);
  core.PollFunctionKeys(held);  // still held: once
  held[0] = false;
  held[4] = true;
  core.PollFunctionKeys(held);
  core.AppendStoredText(2);
  EXPECT_EQ(view.typing, "R1ABC5NNCQ CQ");
  EXPECT_TRUE(JournalLines().empty()) << "nothing is sent until Enter";

  core.settings().setFieldText(KeyCaptionField(7), "QRZ?");
  EXPECT_EQ(view.captions.back(), (std::pair<int, std::string>{7, "QRZ?"}));
}

TEST_F(Station, ExitSavesTheSettingsAndReportsAFailure) {
  core.settings().setFieldText(SettingsField::CallSign, "R1ABC");
  EXPECT_TRUE(core.SaveSettings());
  EXPECT_NE(testing::ReadBytes(folder / "Установки.txt").find("=R1ABC;"), std::string::npos);

  testing::TempFolder other;
  std::filesystem::create_directories(other / "Установки.txt" / "x");  // a folder in the file's place
  FakeView otherView;
  StationCore blocked(otherView, other.path());
  EXPECT_FALSE(blocked.SaveSettings());
  ASSERT_EQ(otherView.errors.size(), 1u);
  EXPECT_EQ(otherView.errors[0].rfind("Установки не сохранены: ", 0), 0u) << otherView.errors[0];
}

// The receive path: the station loop's pass on a port, then the drain, as the worker and the
// GUI thread share it.
TEST_F(Station, ReceivedWordsGoToTheJournalTranslatedAsTheSwitchesSay) {
  core.ClockTick(kNoon);
  core.SetQCode(true);
  testing::ReceiveTimeline timeline(core.receiver());
  WarmUp(timeline);
  // "QTH" in Latin.
  core.OnLanguageBoxClicked(false);
  std::vector<std::string> received;
  core.onReceivedText = [&](const std::string& text) { received.push_back(U(text)); };
  for (int word = 0; word < 2; ++word) {
    timeline.Play(testing::MorseRuns("--.- - ....", 100));
    timeline.Play(testing::Space(2000));
    core.DrainReceiveEvents();
  }
  ASSERT_EQ(received.size(), 2u);
  const std::string translated = U(TranslateReceivedText("_QTH_", {true, false}));
  ASSERT_NE(translated, "_QTH_");
  // The translation holds Я, so the station switches to Russian and the same signs come out
  // as Cyrillic next, which no Q-code matches.
  EXPECT_EQ(received, (std::vector<std::string>{translated, "_ЩТХ_"}));
  EXPECT_EQ(JournalLines()[1], translated + "   МГц 14:03:2026__09:26:53 GMT");
  EXPECT_EQ(core.languageMode(), LanguageMode::Russian);
  EXPECT_EQ(view.receiveLine.back(), "") << "the word gap empties the receive line";
  EXPECT_TRUE(core.receiveLineText().empty());
}

// An over after a silence, call signs first, no tuning word, at 20 WPM (60 passes of 1 ms a
// unit): the keyed-line receiver learns the speed from the over's first letters and garbles
// them; the look-back decoder on a sound port's feed holds them until the timing is known.
// "RA3XYZ DE UA1ABC K" at 60 passes a unit: an over that starts with its call sign.
std::vector<testing::SignalRun> CallSignOver() {
  std::vector<testing::SignalRun> runs;
  for (const std::string_view word : {".-. .- ...-- -..- -.-- --..", "-.. .", "..- .- .---- .- -... -.-.", "-.-"}) {
    if (!runs.empty()) runs.push_back(testing::Space(7 * 60));
    for (const testing::SignalRun& run : testing::MorseRuns(word, 60)) runs.push_back(run);
  }
  return runs;
}

// The feed a test decodes from lives on the test's stack: the station lets go of it first.
struct DetachSoundDecode {
  StationCore& core;
  ~DetachSoundDecode() { core.SetSoundDecode(nullptr); }
};

TEST_F(Station, ASoundPortsOverIsJournaledFromItsFirstCallSign) {
  const std::vector<testing::SignalRun> over = CallSignOver();
  const std::string expected = "_RA3XYZ__DE__UA1ABC__K_";

  // The keyed-line receiver, as the station decoded a sound port before.
  {
    testing::TempFolder otherFolder;
    FakeView otherView;
    StationCore keyed(otherView, otherFolder.path());
    keyed.OnLanguageBoxClicked(false);
    std::vector<std::string> received;
    keyed.onReceivedText = [&](const std::string& text) { received.push_back(U(text)); };
    testing::ReceiveTimeline timeline(keyed.receiver());
    timeline.Play(testing::Space(5000));
    timeline.Play(over);
    timeline.Play(testing::Space(20000));
    keyed.FlushReceiveLine();
    ASSERT_FALSE(received.empty());
    EXPECT_FALSE(received.front().starts_with("_RA3XYZ")) << received.front();
  }

  // The same over as a sound port's edges, through the feed the worker fills.
  DecodeFeed feed(8000);
  feed.SetStartNs(0);
  feed.Publish(0.06, DecodeFeed::kUnknown, std::int64_t{1} << 40);
  core.OnLanguageBoxClicked(false);
  core.SetSoundDecode(&feed, LookbackOptions{.squelch = false});
  const DetachSoundDecode detach{core};
  std::vector<std::string> received;
  core.onReceivedText = [&](const std::string& text) { received.push_back(U(text)); };
  constexpr std::int64_t kPassNs = 1'000'000;
  std::int64_t ns = 5000 * kPassNs;
  std::vector<std::string> lines;
  const auto runTo = [&](std::int64_t untilNs) {
    for (; view.paintClockNs < untilNs; view.paintClockNs += 20 * kPassNs) {
      core.DrainReceiveEvents();
      if (lines.empty() || lines.back() != U(core.receiveLineText())) lines.push_back(U(core.receiveLineText()));
    }
  };
  for (const testing::SignalRun& run : over) {
    feed.PushEdge(FedEdge{ns, run.level == 0});
    ns += run.passes * kPassNs;
    runTo(ns);
  }
  feed.PushEdge(FedEdge{ns, false});
  runTo(ns + 20'000 * kPassNs);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], expected);
  EXPECT_EQ(JournalLines().back().substr(0, expected.size()), expected);
  // While the decoder waits, the held elements show as signs not decided yet, never more
  // than a word of them; the receive line empties when the text ends.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "_#$#_#$"), lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "");
}

// A sound port's detector that finds the pitch only a moment into the over filters those
// moments again: the feed then carries points earlier than some it carried before, and they
// replace them. The over is still decoded from its envelope, from its first call sign.
TEST_F(Station, ASoundPortsEnvelopeFilteredAgainReplacesWhatCameBefore) {
  const std::vector<testing::SignalRun> over = CallSignOver();
  constexpr std::int64_t kPassNs = 1'000'000;
  constexpr double kOverSeconds = 5;
  // The envelope the keying gives, every 2 ms: a key-down level of 1 over a noise of about 0.05.
  std::vector<double> downs;  // mark start and end times, seconds
  double at = kOverSeconds;
  for (const testing::SignalRun& run : over) {
    const double end = at + static_cast<double>(run.passes) * kPassNs / 1e9;
    if (run.level == 0) downs.insert(downs.end(), {at, end});
    at = end;
  }
  const double overEnd = at;
  const auto level = [&](double t, int i) {
    for (std::size_t k = 0; k < downs.size(); k += 2) {
      if (t >= downs[k] && t < downs[k + 1]) return 1.0f;
    }
    return 0.03f + 0.02f * static_cast<float>((i * 7919) % 13) / 13;
  };
  DecodeFeed feed(8000);
  feed.SetStartNs(0);
  feed.Publish(0.06, DecodeFeed::kUnknown, std::int64_t{1} << 40);
  int i = 0;
  const auto push = [&](double from, double to, bool heard) {
    for (double t = from; t < to; t += 0.002, ++i) {
      ASSERT_TRUE(feed.PushEnvelope({t, heard ? level(t, i) : 0.04f, 0})) << t;
    }
  };
  push(0, kOverSeconds + 1, false);             // no pitch yet: the over's first second unheard
  push(kOverSeconds - 0.6, overEnd + 3, true);  // found: the last 0.6 s and on, at the pitch

  core.OnLanguageBoxClicked(false);
  core.SetSoundDecode(&feed, LookbackOptions{.squelch = false});
  const DetachSoundDecode detach{core};
  std::vector<std::string> received;
  core.onReceivedText = [&](const std::string& text) { received.push_back(U(text)); };
  std::int64_t ns = static_cast<std::int64_t>(kOverSeconds * 1e9);
  const auto runTo = [&](std::int64_t untilNs) {
    for (; view.paintClockNs < untilNs; view.paintClockNs += 20 * kPassNs) core.DrainReceiveEvents();
  };
  for (const testing::SignalRun& run : over) {
    feed.PushEdge(FedEdge{ns, run.level == 0});
    ns += run.passes * kPassNs;
    runTo(ns);
  }
  feed.PushEdge(FedEdge{ns, false});
  runTo(ns + 2'500 * kPassNs);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], "_RA3XYZ__DE__UA1ABC__K_");
}

TEST_F(Station, TheOperatorsEditOfTheReceiveLineIsWhatTheWordGapJournals) {
  testing::ReceiveTimeline timeline(core.receiver());
  WarmUp(timeline);
  core.OnLanguageBoxClicked(false);
  timeline.Play(testing::MorseRuns(".-", 100));
  timeline.Play(testing::Space(250));
  core.DrainReceiveEvents();
  ASSERT_FALSE(core.receiveLineText().empty());
  core.SetOperatorReceiveText("HI");
  EXPECT_EQ(core.receiveLineText(), "HI");
  timeline.Play(testing::Space(2000));
  core.DrainReceiveEvents();
  // The pieces that arrive after the edit extend the operator's text.
  EXPECT_EQ(JournalLines().front().rfind("HI__  ", 0), 0u) << JournalLines().front();
}

TEST_F(Station, FlushReceiveLineJournalsAnUnfinishedText) {
  testing::ReceiveTimeline timeline(core.receiver());
  WarmUp(timeline);
  core.OnLanguageBoxClicked(false);
  timeline.Play(testing::MorseRuns("-- --", 100));
  timeline.Play(testing::Space(400));  // no word gap; the pieces are still queued
  const std::size_t before = core.journal().size();
  core.FlushReceiveLine();
  ASSERT_EQ(core.journal().size(), before + 1);
  ASSERT_GE(view.receiveLine.size(), 2u);
  const std::string lastShown = view.receiveLine[view.receiveLine.size() - 2];
  EXPECT_EQ(lastShown.rfind("_M", 0), 0u) << lastShown;
  EXPECT_EQ(JournalLines().front(), lastShown + "   МГц Гринвичское время GMT");
  EXPECT_EQ(view.receiveLine.back(), "");
  EXPECT_TRUE(core.receiveLineText().empty());
  core.FlushReceiveLine();  // nothing left: no empty entry
  EXPECT_EQ(core.journal().size(), before + 1);
}

// The whole station on the loopback port without a thread: what it keys, it hears.
TEST_F(Station, WhatIsKeyedOnTheLoopbackIsReceivedAndJournaled) {
  LoopbackPort port;
  StationLoop loop(port, core.receiver(), core.keyer(), core.frequencyCounter(), core.passCounter());
  core.OnLanguageBoxClicked(false);
  core.OnSecondGate(1220);  // 5 × 1220 / 61: 100 passes a unit
  core.InitialiseModes();
  std::vector<std::string> received;
  core.onReceivedText = [&](const std::string& text) { received.push_back(U(text)); };
  // Each word after the one before has come back, as an operator sends; the first is
  // decoded while the receiver learns the speed.
  std::int64_t nowNs = 0;
  for (int word = 0; word < 3; ++word) {
    const std::size_t before = received.size();
    core.SendText(W("PARIS"));
    for (int pass = 0; pass < 100'000 && received.size() == before; ++pass) {
      loop.RunPass();
      if (pass % 1000 == 0) core.OnWake(nowNs += 20'000'000);
    }
  }
  core.OnWake(nowNs += 20'000'000);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received.back(), "_PARIS_");
  EXPECT_EQ(view.signalLine.back(), "") << "every unit keyed: the signal line ends empty";
}

// At the fastest speeds a piece comes every millisecond; each repaint lays out the whole
// receive line, so the wake paints it at most once a frame and the held-back frame shows the
// line as it is by then.
TEST_F(Station, TheReceiveLineKeepsToTheScreenRateAndEndsOnTheLastState) {
  testing::ReceiveTimeline timeline(core.receiver());
  WarmUp(timeline);
  core.OnLanguageBoxClicked(false);
  core.SetScreenFrame(10'000'000);
  const std::size_t before = view.receiveLine.size();
  timeline.Play(testing::MorseRuns(".-", 100));
  timeline.Play(testing::Space(250));
  ASSERT_EQ(core.OnWake(1'000'000), std::nullopt);
  ASSERT_EQ(view.receiveLine.size(), before + 1);
  timeline.Play(testing::MorseRuns("-...", 100));
  timeline.Play(testing::Space(250));
  EXPECT_EQ(core.OnWake(5'000'000), 6'000'000);
  EXPECT_EQ(view.receiveLine.size(), before + 1) << "within the frame: held back";
  EXPECT_EQ(core.OnWake(11'000'000), std::nullopt);
  ASSERT_EQ(view.receiveLine.size(), before + 2);
  EXPECT_EQ(view.receiveLine.back(), U(core.receiveLineText()));
  EXPECT_EQ(core.OnWake(30'000'000), std::nullopt);
  EXPECT_EQ(view.receiveLine.size(), before + 2) << "nothing new: nothing painted";
}

// A repaint that takes long (a line of thousands of characters laid out again) holds the next
// one back in proportion, so the receive line never takes more than its share of the GUI
// thread.
TEST_F(Station, ASlowReceiveLineRepaintHoldsTheNextOneBackInProportion) {
  testing::ReceiveTimeline timeline(core.receiver());
  WarmUp(timeline);
  core.OnLanguageBoxClicked(false);
  core.SetScreenFrame(1'000'000);
  view.receiveLinePaint = std::chrono::milliseconds(3);
  timeline.Play(testing::MorseRuns(".-", 100));
  timeline.Play(testing::Space(250));
  ASSERT_EQ(core.OnWake(0), std::nullopt);
  timeline.Play(testing::MorseRuns("-...", 100));
  timeline.Play(testing::Space(250));
  const std::optional<std::int64_t> wait = core.OnWake(2'000'000);
  ASSERT_TRUE(wait);
  EXPECT_GE(*wait, StationCore::kReceivePaintShare * 3'000'000 - 2'000'000);
}

// Stop in the middle of a text: the key is up after the next pass and stays up, the signal
// line empties, and the journal shows the text's entry with the stop's entry above it. A stop
// with nothing being keyed makes no entry.
TEST_F(Station, StopSendingCutsTheTextAndJournalsTheCut) {
  LoopbackPort port;
  StationLoop loop(port, core.receiver(), core.keyer(), core.frequencyCounter(), core.passCounter());
  core.OnSecondGate(1220);
  core.InitialiseModes();
  core.SendText(W("PARIS PARIS"));
  for (int pass = 0; pass < 150; ++pass) loop.RunPass();
  ASSERT_TRUE(loop.KeyIsDown().load());  // inside the first dot... of P's dash

  core.StopSending();
  EXPECT_EQ(view.signalLine.back(), "");
  loop.RunPass();
  EXPECT_FALSE(loop.KeyIsDown().load());
  for (int pass = 0; pass < 20000; ++pass) {
    loop.RunPass();
    ASSERT_FALSE(loop.KeyIsDown().load()) << pass;
  }
  EXPECT_EQ(core.keyer().KeyQueue(), "");
  const std::vector<std::string> lines = JournalLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with(" [стоп]  ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("PARIS PARIS  ")) << lines[1];

  core.StopSending();
  EXPECT_EQ(JournalLines().size(), 2u);
}

// A port with a paddle on its status lines, contacts set by the test; every key-line write kept.
struct PaddlePort final : Port {
  void SetKeyingLine(bool keyDown) override { writes.push_back({pass, keyDown}); }
  std::optional<LineLevels> ReadLevels() override {
    return LineLevels{.dit = (contacts & kDitContactBit) != 0,
                      .dah = (contacts & kDahContactBit) != 0,
                      .handKey = (contacts & kHandKeyBit) != 0};
  }
  bool Polled() const override { return true; }
  std::uint8_t contacts = 0;
  int pass = 0;
  std::vector<std::pair<int, bool>> writes;
};

struct PaddleStation : Station {
  PaddleStation() {
    core.OnSecondGate(1000);  // 5000 / 61: 82 passes a unit
    core.InitialiseModes();
    core.OnLanguageBoxClicked(false);
  }
  // Runs passes with the contacts as given; the pass count goes on across calls.
  void Run(int passes, std::uint8_t contacts) {
    port.contacts = contacts;
    for (int i = 0; i < passes; ++i) {
      ++port.pass;
      loop.RunPass();
    }
  }
  PaddlePort port;
  StationLoop<Receiver, StationKeying, FrequencyCounter> loop{port, core.receiver(), core.keying(),
                                                              core.frequencyCounter(), core.passCounter()};
  static constexpr int kUnit = 82;
};

// A touch keys at the pass it is seen; a text being keyed is stopped, journaled as cut, and
// none of it comes back once the paddle is let go.
TEST_F(PaddleStation, ThePaddleKeysAtOnceAndBreaksIntoAText) {
  core.SendText(W("PARIS PARIS PARIS"));
  Run(kUnit * 5, 0);
  ASSERT_FALSE(port.writes.empty());
  const std::size_t textWrites = port.writes.size();
  Run(1, kDitContactBit);
  ASSERT_EQ(port.writes.size(), textWrites + 1);
  EXPECT_EQ(port.writes.back(), (std::pair<int, bool>{port.pass, true})) << "the touch keys on its own pass";
  core.OnWake(0);  // the worker asked the GUI thread to stop the text
  EXPECT_TRUE(JournalLines()[0].starts_with(" [стоп]")) << JournalLines()[0];
  Run(kUnit - 1, kDitContactBit);
  EXPECT_EQ(port.writes.size(), textWrites + 1);
  Run(1, 0);
  EXPECT_EQ(port.writes.back(), (std::pair<int, bool>{port.pass, false})) << "a dit of one unit";
  Run(kUnit * 40, 0);
  EXPECT_EQ(port.writes.back().second, false);
  for (std::size_t i = textWrites + 2; i < port.writes.size(); ++i) EXPECT_FALSE(port.writes[i].second) << i;
  EXPECT_EQ(core.keyer().KeyQueue(), "");
}

// A hand-sent word is decoded from the paddle's own signs and journaled like a typed one.
TEST_F(PaddleStation, AHandSentWordIsDecodedAndJournaled) {
  core.paddle().Set(PaddleSettings{.mode = PaddleMode::Straight});
  Run(kUnit * 3, kDitContactBit);  // T
  Run(kUnit * 3, 0);
  Run(kUnit, kDitContactBit);  // E
  Run(kUnit * 3, 0);
  Run(kUnit, kDitContactBit);  // I
  Run(kUnit, 0);
  Run(kUnit, kDitContactBit);
  Run(kUnit * 8, 0);               // a word gap
  Run(kUnit * 3, kDitContactBit);  // T
  Run(kUnit * 20, 0);
  core.OnWake(0);
  EXPECT_TRUE(JournalLines().empty()) << "the text goes on until a long pause";
  Run(kUnit * 10, 0);
  core.OnWake(0);
  ASSERT_EQ(JournalLines().size(), 1u);
  EXPECT_TRUE(JournalLines()[0].starts_with("TEI T  ")) << JournalLines()[0];
}

TEST_F(Station, TheSignalLineKeepsToTheScreenRateShowsWhatFitsAndEndsOnTheLastState) {
  LoopbackPort port;
  StationLoop loop(port, core.receiver(), core.keyer(), core.frequencyCounter(), core.passCounter());
  core.SetScreenFrame(10'000'000);
  core.OnSecondGate(1220);
  core.InitialiseModes();
  EXPECT_EQ(core.RefreshLines(0), std::nullopt);
  EXPECT_TRUE(view.signalLine.empty()) << "nothing keyed yet: the line keeps its caption";

  const std::string text(100, 'T');  // 400 units: more than the line shows
  core.SendText(text);
  for (int pass = 0; pass < 150; ++pass) loop.RunPass();
  ASSERT_EQ(core.RefreshLines(1'000'000), std::nullopt);
  ASSERT_EQ(view.signalLine.size(), 1u);
  EXPECT_EQ(view.signalLine[0].size(), StationCore::kSignalLineUnits);
  EXPECT_EQ(view.signalLine[0], std::string(core.keyer().KeyQueue()).substr(0, StationCore::kSignalLineUnits));

  for (int pass = 0; pass < 1000; ++pass) loop.RunPass();
  EXPECT_EQ(core.RefreshLines(5'000'000), 6'000'000) << "half a frame later: wait for the rest";
  EXPECT_EQ(view.signalLine.size(), 1u);
  EXPECT_EQ(core.RefreshLines(11'000'000), std::nullopt);
  ASSERT_EQ(view.signalLine.size(), 2u);
  EXPECT_EQ(view.signalLine[1], std::string(core.keyer().KeyQueue()).substr(0, StationCore::kSignalLineUnits));
}

}  // namespace
}  // namespace didada
