// The station on a serial port end to end: a pty made a serial adapter by the LD_PRELOAD shim,
// the real ioctl path of the port. The station keys on DTR and hears what comes in on CTS.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <QTemporaryDir>
#include <QTest>

#include "shim/shim_lines.hpp"
#include "support/station_fixture.hpp"
#include "text/cp1251.hpp"
#include "transmit/transmit_code_table.hpp"
#include "ui/main_window.hpp"
#include "ui/typing_line.hpp"

extern char** environ;

namespace didada {

using shim::OutputChange;
using shim::ShimLines;
using testing::StationFixture;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// The DTR changes among the shim's writes: (time, key down).
std::vector<std::pair<std::int64_t, bool>> DtrChanges(const std::vector<OutputChange>& outputs) {
  std::vector<std::pair<std::int64_t, bool>> changes;
  bool down = false;
  for (const OutputChange& output : outputs) {
    const bool now = (output.lines & TIOCM_DTR) != 0;
    if (now != down) changes.emplace_back(output.timeNs, now);
    down = now;
  }
  return changes;
}

// "Э" is ··-··: marks of 1, 1, 3, 1, 1 units with one-unit spaces. The unit is the median
// run; each run must read as the receiver would read it, a dash beyond two units and every
// other run below. The keying's precision is the benchmark's business: here the loop shares
// the machine with the whole test run. Returns the unit in ns, or 0 with the reason in `why`.
std::int64_t CheckE(const std::vector<std::pair<std::int64_t, bool>>& changes, QString& why) {
  static constexpr int kUnits[] = {1, 1, 1, 1, 3, 1, 1, 1, 1};
  if (changes.size() < 10) {
    why = QStringLiteral("%1 DTR changes").arg(changes.size());
    return 0;
  }
  std::vector<std::int64_t> runs;
  for (int i = 0; i < 9; ++i) runs.push_back(changes[i + 1].first - changes[i].first);
  std::vector<std::int64_t> sorted = runs;
  std::sort(sorted.begin(), sorted.end());
  const std::int64_t unit = sorted[4];
  for (int i = 0; i < 9; ++i) {
    if ((runs[i] > 2 * unit) != (kUnits[i] == 3)) {
      why = QStringLiteral("run %1: %2 us, unit %3 us").arg(i).arg(runs[i] / 1000).arg(unit / 1000);
      return 0;
    }
  }
  if (!changes[0].second || changes[9].second) why = QStringLiteral("starts or ends with the key up");
  return why.isEmpty() ? unit : 0;
}

// Plays a key pattern ("1" signal present) on CTS, `unitNs` per character, on absolute
// deadlines.
void Play(ShimLines& lines, const std::string& pattern, std::int64_t unitNs) {
  std::int64_t deadline = ShimLines::NowNs();
  for (const char unit : pattern) {
    lines.SetInput(TIOCM_CTS, unit == '1');
    deadline += unitNs;
    const timespec at{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
  lines.SetInput(TIOCM_CTS, false);
}

bool HasEntry(const StationFixture& f, const QString& start) {
  const QStringList journal = f.JournalLines();
  return std::any_of(journal.begin(), journal.end(), [&](const QString& line) { return line.startsWith(start); });
}

}  // namespace

class SerialEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void theStationKeysOnDtrAndJournalsWhatComesInOnCts() {
    QTemporaryDir folder;
    ShimLines lines(folder.filePath(QStringLiteral("lines")).toStdString());
    StationFixture f("serial:" + lines.device());
    QVERIFY(f.StartAndSettle());
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    // Opening cleared the DTR and RTS that Linux raises.
    QCOMPARE(lines.Outputs().front().lines & (TIOCM_DTR | TIOCM_RTS), 0u);

    QString why;
    QVERIFY(QTest::qWaitFor([&] { return DtrChanges(lines.Outputs()).size() >= 10; }, 10000));
    QVERIFY2(CheckE(DtrChanges(lines.Outputs()), why) > 0, qPrintable(why));

    // A word on CTS at 40 ms a unit, sent until the adapting receiver has it.
    const std::string word = MakeKeyPattern(*Utf8ToCp1251("ПАРИЖ")) + "0000000";
    bool heard = false;
    for (int attempt = 0; attempt < 4 && !heard; ++attempt) {
      std::thread player([&] { Play(lines, word, 40 * kMs); });
      heard = QTest::qWaitFor([&] { return HasEntry(f, QStringLiteral("_ПАРИЖ_  ")); },
                              static_cast<int>(word.size()) * 40 + 2500);
      player.join();
    }
    QVERIFY2(heard, qPrintable(f.JournalLines().join('\n')));
    QCOMPARE(lines.lines() & TIOCM_DTR, 0u);

    // Unplugged and plugged in again: the port is reopened (both lines cleared once more) and
    // the station keys the next text on it.
    const std::size_t before = lines.Outputs().size();
    lines.Unplug(true);
    QTest::qWait(100);
    lines.Unplug(false);
    QVERIFY(QTest::qWaitFor([&] { return lines.Outputs().size() > before; }, 5000));
    QCOMPARE(lines.Outputs()[before].lines & (TIOCM_DTR | TIOCM_RTS), 0u);
    const std::size_t keyedBefore = DtrChanges(lines.Outputs()).size();
    f.station->mainWindow().typingLine()->setText(QStringLiteral("э"));
    QTest::keyClick(f.station->mainWindow().typingLine(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return DtrChanges(lines.Outputs()).size() >= keyedBefore + 10; }, 10000));
    QVERIFY(f.errors.isEmpty());
  }

  void theProgramKeysItsStartupLetterOnDtrAtThirteenHundredMilliseconds() {
    QTemporaryDir folder;
    ShimLines lines(folder.filePath(QStringLiteral("lines")).toStdString());
    const std::string port = "serial:" + lines.device();
    const std::string dataDir = folder.path().toStdString();
    std::vector<std::string> args = {DIDADA_BINARY, "--port", port, "--data-dir", dataDir};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::int64_t started = ShimLines::NowNs();
    pid_t pid = 0;
    QCOMPARE(posix_spawn(&pid, DIDADA_BINARY, nullptr, nullptr, argv.data(), environ), 0);
    const bool keyed = QTest::qWaitFor([&] { return DtrChanges(lines.Outputs()).size() >= 10; }, 15000);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    QVERIFY(keyed);

    const auto changes = DtrChanges(lines.Outputs());
    QString why;
    QVERIFY2(CheckE(changes, why) > 0, qPrintable(why));
    // 1.3 s after the window's start; the program's own start-up (slow on a busy machine) comes before that.
    const std::int64_t firstDown = changes.front().first - started;
    QVERIFY2(firstDown >= 1300 * kMs && firstDown < 6000 * kMs, qPrintable(QString::number(firstDown / kMs)));
    QCOMPARE(lines.lines() & TIOCM_DTR, 0u);
  }
};

}  // namespace didada

QTEST_MAIN(didada::SerialEndToEnd)
#include "serial_e2e_test.moc"
