// The whole station on the loopback port with its frequency from a real rigctld (hamlib's dummy
// rig, model 1, started here on a free port): journal lines carry the rig's frequency, a lost
// rig stamps none, and the station picks the rig up again when rigctld is back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/station.hpp"
#include "rig/rig_test_support.hpp"
#include "rig/rigctld_process.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/typing_line.hpp"

namespace didada {

namespace {

using testing::SendAndRead;
using testing::WaitUntilListening;

QStringList JournalLines(const Station& station) {
  QStringList lines;
  const Journal& journal = station.journal();
  for (std::size_t i = 0; i < journal.size(); ++i) lines << FromCp1251(journal.line(i));
  return lines;
}

bool HasEntry(const Station& station, const QString& start) {
  for (const QString& line : JournalLines(station)) {
    if (line.startsWith(start)) return true;
  }
  return false;
}

void Send(MainWindow& w, const QString& text) {
  w.typingLine()->setText(text);
  QTest::keyClick(w.typingLine(), Qt::Key_Return);
}

}  // namespace

class RigEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void journalLinesCarryTheRigsFrequencyAndNeverAStaleOne() {
    RigctldOptions rigctld;
    rigctld.port = testing::FreePort();
    RigctldProcess process;
    if (const auto started = process.Start(rigctld); !started) {
      QSKIP(qPrintable(QStringLiteral("rigctld cannot be started (package libhamlib-utils): ") +
                       FromCp1251(started.error().text)));
    }
    QVERIFY2(WaitUntilListening(rigctld.port), "rigctld does not listen");
    // Tuned through a connection of its own, as another program sharing the rig would.
    QCOMPARE(SendAndRead(rigctld.port, "F 7012345\n"), std::string("RPRT 0\n"));

    QTemporaryDir folder;
    QStringList errors;
    StationOptions options;
    options.port = LinePortOnly(LinePortKind::Loopback);
    options.dataDir = folder.path().toStdString();
    options.rig = RigAddress{"127.0.0.1", rigctld.port};
    Station station(std::move(options),
                    [&errors](const QString& caption, const QString& text) { errors << caption + ": " + text; });
    MainWindow& w = station.mainWindow();
    station.Start();
    // "Авто" is off at every start; ticked before the start-up letter is journaled at 1.3 s.
    QTest::mouseClick(w.freqAutoBox(), Qt::LeftButton, {}, QPoint(5, w.freqAutoBox()->height() / 2));
    QVERIFY(w.freqAutoBox()->isChecked());

    QVERIFY2(QTest::qWaitFor([&] { return HasEntry(station, QStringLiteral("Э  ")); }, 5000),
             qPrintable(JournalLines(station).join('\n')));
    QVERIFY2(HasEntry(station, QStringLiteral("Э  7.012345 МГц ")), qPrintable(JournalLines(station).join('\n')));
    // The rig's state shows as the frequency's tooltip from the next one-second gate.
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return w.freqAutoBox()->toolTip().startsWith(QStringLiteral("трансивер: 7.012345 МГц")); }, 3000),
        qPrintable(w.freqAutoBox()->toolTip()));
    QCOMPARE(w.bandCombo()->toolTip(), w.freqAutoBox()->toolTip());

    // The operator tunes the radio: the next line follows.
    QCOMPARE(SendAndRead(rigctld.port, "F 14025000\n"), std::string("RPRT 0\n"));
    QVERIFY(QTest::qWaitFor([&] { return station.rig()->Snapshot()->frequencyHz == 14025000; }, 3000));
    Send(w, QStringLiteral("тест"));
    QVERIFY2(HasEntry(station, QStringLiteral("ТЕСТ  14.025 МГц ")), qPrintable(JournalLines(station).join('\n')));

    // rigctld goes away: the state shows, and a line gets no frequency rather than an old one.
    process.Stop();
    QVERIFY(QTest::qWaitFor([&] { return station.rig()->Snapshot()->state == RigState::Lost; }, 5000));
    QVERIFY2(QTest::qWaitFor([&] { return w.freqAutoBox()->toolTip().contains(QStringLiteral("rigctld 127.0.0.1:")); },
                             3000),
             qPrintable(w.freqAutoBox()->toolTip()));
    Send(w, QStringLiteral("нет"));
    QVERIFY2(HasEntry(station, QStringLiteral("НЕТ   МГц ")), qPrintable(JournalLines(station).join('\n')));

    // Back on the same port: the station reconnects by itself and stamps the frequency again.
    QVERIFY(process.Start(rigctld));
    QVERIFY(WaitUntilListening(rigctld.port));
    QCOMPARE(SendAndRead(rigctld.port, "F 7012345\n"), std::string("RPRT 0\n"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   const auto snapshot = station.rig()->Snapshot();
                   return snapshot->state == RigState::Ok && snapshot->frequencyHz == 7012345;
                 },
                 15000),
             qPrintable(FromCp1251(station.rig()->Snapshot()->reason)));
    Send(w, QStringLiteral("да"));
    QVERIFY2(HasEntry(station, QStringLiteral("ДА  7.012345 МГц ")), qPrintable(JournalLines(station).join('\n')));

    // With "Авто" off the band list is the source again and the rig is not stamped.
    QTest::mouseClick(w.freqAutoBox(), Qt::LeftButton, {}, QPoint(5, w.freqAutoBox()->height() / 2));
    Send(w, QStringLiteral("ок"));
    QVERIFY2(HasEntry(station, QStringLiteral("ОК   МГц ")), qPrintable(JournalLines(station).join('\n')));
    // A lost rig is shown, never put in a message box.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  }

  // The program itself: --rig reaches the station, which asks the rig for its frequency.
  void theProgramAsksTheRigNamedOnItsCommandLine() {
    std::atomic<int> frequencyReads{0};
    testing::FakeRigServer rig([&frequencyReads](int fd, const std::stop_token& stop) {
      while (const auto command = testing::FakeRigServer::ReadCommand(fd, stop)) {
        if (*command == "get_freq") {
          ++frequencyReads;
          testing::FakeRigServer::Send(fd, "get_freq:\nFrequency: 7012345\nRPRT 0\n");
        } else {
          testing::FakeRigServer::Send(fd, "get_mode:\nMode: CW\nPassband: 500\nRPRT 0\n");
        }
      }
    });
    QVERIFY(rig.Listening());
    QTemporaryDir folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The preferences of this run, not the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DIDADA_PROGRAM),
                  {QStringLiteral("--port"), QStringLiteral("loopback"), QStringLiteral("--rig"),
                   QStringLiteral("127.0.0.1:") + QString::fromStdString(rig.Address().port),
                   QStringLiteral("--data-dir"), folder.filePath(QStringLiteral("data"))});
    QVERIFY(program.waitForStarted());
    const bool asked = QTest::qWaitFor([&] { return frequencyReads.load() >= 2; }, 10000);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QVERIFY2(asked, program.readAllStandardError().constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  }
};

}  // namespace didada

QTEST_MAIN(didada::RigEndToEnd)
#include "rig_e2e_test.moc"
