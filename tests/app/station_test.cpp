// The Qt station's wiring on the loopback port with a temporary data folder: the timers, the
// worker's wake and the controls reach the core, and the windows show what it says. The rules
// themselves are tested on the core (tests/station).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include "settings/station_settings.hpp"
#include "support/station_fixture.hpp"
#include "ui/journal_memo.hpp"
#include "ui/main_window.hpp"
#include "ui/settings_dialog.hpp"
#include "ui/typing_line.hpp"

namespace didada {

using testing::StationFixture;

namespace {

void PressAndRelease(QWidget* widget, Qt::Key key, int holdMs) {
  QTest::keyPress(widget, key);
  QTest::qWait(holdMs);
  QTest::keyRelease(widget, key);
}

// "TEXT  F МГц GREENWICH GMT"; before the clock's first tick GREENWICH is its caption.
const QRegularExpression kStamp(QStringLiteral("^(.*)  (.*) МГц (.*) GMT$"));

}  // namespace

class StationTest : public QObject {
  Q_OBJECT

 private slots:
  void startupRunsItsTimersInOrderAndTheWindowsShowTheCore() {
    StationFixture f;
    QFile file(f.folder.filePath(QStringLiteral("ЖУРНАЛ.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("B\r\nA\r\n");
    file.close();
    QVERIFY(f.StartAndSettle());
    const QStringList expected = {"settings", "loop",         "modes", "modes",  "gate",
                                  "modes",    "startup-text", "gate",  "journal"};
    QCOMPARE(f.actions.mid(0, expected.size()), expected);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(f.station->loopRunning());

    MainWindow& w = f.station->mainWindow();
    QCOMPARE(w.txSpeedLabel()->text(), QStringLiteral("61"));
    QCOMPARE(w.languageLabel()->text(), QStringLiteral("РУСС"));
    const QRegularExpression clock("^\\d\\d:\\d\\d:\\d{4}__\\d\\d:\\d\\d:\\d\\d$");
    QVERIFY(clock.match(w.greenwichLabel()->text()).hasMatch());
    QCOMPARE(f.station->settingsDialog().greenwichText(), w.greenwichLabel()->text());
    // The file replaced the start-up "Э" (and whatever the loopback heard of it since).
    const QStringList lines = f.JournalLines();
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"B", "A"}));
    QCOMPARE(w.journalMemo()->lines(), lines);
  }

  void theControlsReachTheCoreAndTheWorkerWakesTheWindow() {
    StationFixture f;
    QVERIFY(f.StartAndWaitFor("modes"));
    MainWindow& w = f.station->mainWindow();

    w.typingLine()->setText(QStringLiteral("cq de ёж"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QCOMPARE(w.typingLine()->text(), QString());
    auto m = kStamp.match(f.JournalLines().first());
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(1), QStringLiteral("CQ DE ЁЖ"));
    QCOMPARE(w.journalMemo()->lines().first(), f.JournalLines().first());
    // The worker keys it and wakes the GUI thread through the eventfd: the signal line moves.
    QTRY_VERIFY_WITH_TIMEOUT(w.signalLine()->text() != QStringLiteral("Выходной сигнал"), 5000);

    // A band picked from the list stamps the next entry.
    w.bandCombo()->setCurrentIndex(2);
    emit w.bandCombo()->activated(2);
    const QString band = w.bandCombo()->itemText(2);
    w.typingLine()->setText(QStringLiteral("b"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QCOMPARE(kStamp.match(f.JournalLines().first()).captured(2), band);

    w.speedControl()->setValue(26);
    QCOMPARE(w.txSpeedLabel()->text(), QStringLiteral("64"));

    w.languageBox()->click();
    QCOMPARE(f.station->languageMode(), LanguageMode::English);
    QCOMPARE(w.languageLabel()->text(), QStringLiteral("ENGL"));
    w.typingLine()->setText(QStringLiteral("эхо"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QCOMPARE(f.station->languageMode(), LanguageMode::Russian);
    QVERIFY(w.languageBox()->isChecked());
    QCOMPARE(w.languageLabel()->text(), QStringLiteral("РУСС"));
  }

  void functionKeysAppendTheirStoredTextsFromEitherWindow() {
    StationFixture f;
    QVERIFY(f.StartAndWaitFor("settings"));
    MainWindow& w = f.station->mainWindow();
    StationSettings& s = f.station->settings();
    s.setFieldText(SettingsField::CallSign, "R1ABC");
    s.setFieldText(SettingsField::GeneralCall, "CQ CQ");
    s.setFieldText(KeyTextField(5), "5NN");

    w.typingLine()->setText(QStringLiteral("T"));
    PressAndRelease(w.typingLine(), Qt::Key_F1, 80);
    QTRY_COMPARE(w.typingLine()->text(), QStringLiteral("TR1ABC"));

    // Held for half a second: appended once.
    PressAndRelease(w.typingLine(), Qt::Key_F5, 500);
    QTest::qWait(100);
    QCOMPARE(w.typingLine()->text(), QStringLiteral("TR1ABC5NN"));

    // F2 while typing in the settings dialog appends to the main window's typing line.
    SettingsDialog& d = f.station->settingsDialog();
    d.toggleVisible();
    QLineEdit* field = d.fieldEdit(SettingsField::KeyText3);
    PressAndRelease(field, Qt::Key_F2, 80);
    QTRY_COMPARE(w.typingLine()->text(), QStringLiteral("TR1ABC5NNCQ CQ"));

    // The buttons do the same.
    w.functionButton(1)->click();
    QCOMPARE(w.typingLine()->text(), QStringLiteral("TR1ABC5NNCQ CQR1ABC"));

    // A caption typed in the dialog relabels the button with every keystroke.
    QLineEdit* caption = d.fieldEdit(KeyCaptionField(7));
    caption->selectAll();
    QTest::keyClicks(caption, QStringLiteral("Q"));
    QCOMPARE(w.functionButton(7)->text(), QStringLiteral("Q"));
    QTest::keyClicks(caption, QStringLiteral("RZ?"));
    QCOMPARE(w.functionButton(7)->text(), QStringLiteral("QRZ?"));
  }

  void exitSavesTheSettingsAndTheCloseBoxDoesNot() {
    {
      StationFixture f;
      QVERIFY(f.StartAndWaitFor("settings"));
      f.station->settings().setFieldText(SettingsField::CallSign, "R1ABC");
      f.station->mainWindow().close();
      QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("Установки.txt"))));
    }
    QTemporaryDir top;
    const QString nested = top.filePath(QStringLiteral("new/folder"));
    StationFixture g("loopback", std::filesystem::path(nested.toStdString()));
    QVERIFY(g.StartAndWaitFor("settings"));
    g.station->settings().setFieldText(SettingsField::CallSign, "R1ABC");
    g.station->mainWindow().exitButton()->click();
    QFile saved(nested + QStringLiteral("/Установки.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("=R1ABC;"));
    QVERIFY(g.errors.isEmpty());
  }

  // The journal question's rules are the core's; only the window can show that Отмена keeps
  // it open, for the close box and for ВЫХОД alike.
  void unsavedEntriesKeepTheWindowOpenOnCancel() {
    StationFixture f;
    QVERIFY(f.StartAndWaitFor("modes"));
    MainWindow& w = f.station->mainWindow();
    int asked = 0;
    SaveAnswer answer = SaveAnswer::Cancel;
    f.station->askSaveJournal = [&] {
      ++asked;
      return answer;
    };
    w.typingLine()->setText(QStringLiteral("cq"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);

    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    w.exitButton()->click();
    QVERIFY(w.isVisible());
    QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("Установки.txt"))));
    QCOMPARE(asked, 2);

    answer = SaveAnswer::Discard;
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(asked, 3);
    QVERIFY(f.errors.isEmpty());
  }

  void aPortThatCannotOpenIsReportedOnceAndTheStationRunsOn() {
    StationFixture f("/dev/parport-does-not-exist");
    QVERIFY(f.StartAndWaitFor("loop"));
    QCOMPARE(f.errors.size(), 1);
    QVERIFY2(f.errors[0].contains(QStringLiteral("/dev/parport-does-not-exist")), qPrintable(f.errors[0]));
    QVERIFY(f.errors[0].startsWith(QStringLiteral("Ошибка: ")));
    QVERIFY(f.station->loopRunning());
  }
};

}  // namespace didada

QTEST_MAIN(didada::StationTest)
#include "station_test.moc"
