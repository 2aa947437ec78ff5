// The station on the loopback port with a key log, ended while it is keying: by ВЫХОД and the
// close box, and (the real program) by each signal an operator's desktop or terminal sends. It
// leaves through its event loop, the last write of the keying line is key-up, and every write
// is in the log.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/station.hpp"
#include "ui/main_window.hpp"

namespace didada {
namespace {

std::vector<std::string> LogLines(const QString& file) {
  std::ifstream in(file.toStdString());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "<microseconds> <0|1>" on every line, times never going back.
bool WellFormed(const std::vector<std::string>& lines, QString* why) {
  long long last = -1;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    long long micros = -1;
    int key = -1;
    std::string rest;
    if (!(fields >> micros >> key) || (fields >> rest) || (key != 0 && key != 1) || micros < last) {
      *why = QString::fromStdString("bad line: " + line);
      return false;
    }
    last = micros;
  }
  return true;
}

// Waits until the log's last line is a key-down; the lines by then.
std::vector<std::string> WaitForKeyDown(const QString& log) {
  QElapsedTimer waited;
  waited.start();
  std::vector<std::string> lines;
  while (waited.elapsed() < 15000) {
    lines = LogLines(log);
    if (!lines.empty() && lines.back().ends_with(" 1")) break;
    QTest::qWait(2);
  }
  return lines;
}

}  // namespace

class ExitsEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void exitAndTheCloseBoxLeaveWithTheKeyUp_data() {
    QTest::addColumn<bool>("exitButton");
    QTest::newRow("ВЫХОД") << true;
    QTest::newRow("close box") << false;
  }

  void exitAndTheCloseBoxLeaveWithTheKeyUp() {
    QFETCH(bool, exitButton);
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("keys.log"));
    StationOptions options;
    options.port = LinePortOnly(LinePortKind::Loopback);
    options.keyLog = log.toStdString();
    options.dataDir = folder.filePath(QStringLiteral("data")).toStdString();
    auto station = std::make_unique<Station>(std::move(options), [](const QString&, const QString&) {});
    // The start-up letter is an unsaved entry: the journal question comes, answered Нет.
    int asked = 0;
    station->askSaveJournal = [&asked] {
      ++asked;
      return SaveAnswer::Discard;
    };
    station->Start();
    const std::vector<std::string> before = WaitForKeyDown(log);
    QVERIFY2(!before.empty() && before.back().ends_with(" 1"), "the start-up letter was not keyed");
    if (exitButton) {
      station->mainWindow().exitButton()->click();
    } else {
      station->mainWindow().close();
    }
    QTest::qWait(10);
    QCOMPARE(asked, 1);
    station.reset();  // as the program does once its event loop has ended

    const std::vector<std::string> after = LogLines(log);
    QString why;
    QVERIFY2(WellFormed(after, &why), qPrintable(why));
    QVERIFY(after.size() > before.size());
    QVERIFY(std::equal(before.begin(), before.end(), after.begin()));
    QVERIFY2(after.back().ends_with(" 0"), after.back().c_str());
  }

  void eachSignalEndsInOrderWithTheKeyUp_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
  }

  void eachSignalEndsInOrderWithTheKeyUp() {
    QFETCH(int, signal);
    // The start-up letter is keyed 1.3 s after the start; the log is written as it goes, so
    // the signal can be sent while the key is down. A machine too busy to look at the log
    // while the key was down gets another try with a new station.
    std::unique_ptr<QTemporaryDir> folderOwner;
    std::unique_ptr<QProcess> stationOwner;
    QString log;
    std::vector<std::string> before;
    for (int attempt = 0; attempt < 6; ++attempt) {
      if (stationOwner) {
        stationOwner->kill();
        stationOwner->waitForFinished(10000);
      }
      folderOwner = std::make_unique<QTemporaryDir>();
      QVERIFY(folderOwner->isValid());
      log = folderOwner->filePath(QStringLiteral("keys.log"));
      stationOwner = std::make_unique<QProcess>();
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      stationOwner->setProcessEnvironment(environment);
      stationOwner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      stationOwner->start(QStringLiteral(DIDADA_PROGRAM),
                          {QStringLiteral("--port"), QStringLiteral("loopback"), QStringLiteral("--key-log"), log,
                           QStringLiteral("--data-dir"), folderOwner->filePath(QStringLiteral("data"))});
      QVERIFY(stationOwner->waitForStarted());
      before = WaitForKeyDown(log);
      if (!before.empty() && before.back().ends_with(" 1")) break;
    }
    QVERIFY2(!before.empty() && before.back().ends_with(" 1"), "the start-up letter was not keyed");
    QTemporaryDir& folder = *folderOwner;
    QProcess& station = *stationOwner;
    ::kill(static_cast<pid_t>(station.processId()), signal);

    QVERIFY(station.waitForFinished(10000));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);
    const std::vector<std::string> after = LogLines(log);
    QString why;
    QVERIFY2(WellFormed(after, &why), qPrintable(why));
    QVERIFY(after.size() > before.size());
    QVERIFY(std::equal(before.begin(), before.end(), after.begin()));  // nothing written was lost
    QVERIFY2(after.back().ends_with(" 0"), after.back().c_str());
    // A signal never asks about the journal (the station would not have ended): the recovery
    // file keeps the unsaved start-up letter for the next start.
    const std::filesystem::path data = folder.filePath(QStringLiteral("data")).toStdString();
    std::ifstream recovery(data / "ЖУРНАЛ.txt.recovery", std::ios::binary);
    std::string kept;
    std::getline(recovery, kept);
    QVERIFY2(kept.starts_with("\xDD  "), kept.c_str());
    // The station saves nothing on a signal, so it leaves no file behind either.
    if (std::filesystem::exists(data)) {
      for (const auto& entry : std::filesystem::directory_iterator(data)) {
        QVERIFY2(!entry.path().filename().string().ends_with(".tmp"), entry.path().c_str());
      }
    }
  }

  // A port that cannot be opened shows its error box before the main loop starts; a signal
  // then still ends the program, in order, at the first time of asking. A named pipe given as
  // a recording is refused at once rather than waited on.
  void aSignalEndsTheProgramFromTheStartUpErrorBox_data() {
    QTest::addColumn<QString>("port");
    QTest::newRow("missing replay file") << QStringLiteral("replay:none-such.txt");
    QTest::newRow("named pipe as a recording") << QStringLiteral("wav:pipe");
  }

  void aSignalEndsTheProgramFromTheStartUpErrorBox() {
    QFETCH(QString, port);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(::mkfifo(folder.filePath(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600) == 0);
    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(environment);
    station.setWorkingDirectory(folder.path());
    station.start(QStringLiteral(DIDADA_PROGRAM), {QStringLiteral("--port"), port, QStringLiteral("--data-dir"),
                                                   folder.filePath(QStringLiteral("data"))});
    QVERIFY(station.waitForStarted());
    // The scheduling line comes before the station is built; the box opens right after.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += station.readAllStandardError()).contains("didada:"), 10000);
    QTest::qWait(500);
    QCOMPARE(station.state(), QProcess::Running);  // held by the box, not ended by the error
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    QVERIFY(station.waitForFinished(5000));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);
  }
};

}  // namespace didada

QTEST_MAIN(didada::ExitsEndToEnd)
#include "exits_e2e_test.moc"
