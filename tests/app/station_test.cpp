// The station's start-up, send path, function keys, language switch and exit, on the
// loopback port with a temporary data folder.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "settings/station_settings.hpp"
#include "support/station_fixture.hpp"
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

// "TEXT  F МГц DD:MM:YYYY__HH:mm:ss GMT"
const QRegularExpression kStamp(QStringLiteral("^(.*)  (.*) МГц (\\d\\d:\\d\\d:\\d{4}__\\d\\d:\\d\\d:\\d\\d) GMT$"));

}  // namespace

class StationTest : public QObject {
  Q_OBJECT

 private slots:
  void startupRunsItsActionsInOrder() {
    StationFixture f;
    QVERIFY(f.StartAndSettle());
    const QStringList expected = {"settings", "loop",         "modes", "modes",  "gate",
                                  "modes",    "startup-text", "gate",  "journal"};
    QCOMPARE(f.actions.mid(0, expected.size()), expected);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(f.station->loopRunning());

    MainWindow& w = f.station->mainWindow();
    QCOMPARE(w.txSpeedLabel()->text(), QStringLiteral("61"));
    QCOMPARE(w.languageLabel()->text(), QStringLiteral("РУСС"));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d{4}__\\d\\d:\\d\\d:\\d\\d$")
                .match(w.greenwichLabel()->text())
                .hasMatch());

    // No journal file: the start-up "Э" stays, stamped with an empty frequency.
    const QStringList lines = f.JournalLines();
    QVERIFY(!lines.isEmpty());
    const auto m = kStamp.match(lines.last());
    QVERIFY2(m.hasMatch(), qPrintable(lines.last()));
    QCOMPARE(m.captured(1), QStringLiteral("Э"));
    QCOMPARE(m.captured(2), QString());
  }

  void startupLoadsTheJournalFileAndItReplacesTheStartupEntry() {
    StationFixture f;
    QFile file(f.folder.filePath(QStringLiteral("ЖУРНАЛ.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("B\r\nA\r\n");
    file.close();
    QVERIFY(f.StartAndSettle());
    QTest::qWait(50);
    const QStringList lines = f.JournalLines();
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"B", "A"}));
    for (const QString& line : lines) QVERIFY2(!line.startsWith(QStringLiteral("Э  ")), qPrintable(line));
  }

  void enterSendsUpperCasedTextAndJournalsIt() {
    StationFixture f;
    QVERIFY(f.StartAndSettle());
    MainWindow& w = f.station->mainWindow();
    w.typingLine()->setText(QStringLiteral("cq de ёж"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QCOMPARE(w.typingLine()->text(), QString());
    auto m = kStamp.match(f.JournalLines().first());
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(1), QStringLiteral("CQ DE ЁЖ"));

    // An empty line keys nothing and still makes an entry with an empty text part.
    QTest::keyClick(w.typingLine(), Qt::Key_Enter);
    m = kStamp.match(f.JournalLines().first());
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(1), QString());
    QVERIFY(f.JournalLines().first().startsWith(QStringLiteral("   МГц ")));
  }

  void functionKeysAppendTheirStoredTexts() {
    StationFixture f;
    QVERIFY(f.StartAndSettle());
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
    s.setFieldText(KeyCaptionField(12), "73");
    QCOMPARE(w.functionButton(12)->text(), QStringLiteral("73"));
  }

  void languageSwitchesByBoxAndBySentText() {
    StationFixture f;
    QVERIFY(f.StartAndSettle());
    MainWindow& w = f.station->mainWindow();
    w.languageBox()->click();
    QCOMPARE(f.station->languageMode(), LanguageMode::English);
    QCOMPARE(w.languageLabel()->text(), QStringLiteral("ENGL"));
    QVERIFY(!w.languageBox()->isChecked());

    w.typingLine()->setText(QStringLiteral("test"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QCOMPARE(f.station->languageMode(), LanguageMode::English);

    // A lower-case "э" is upper-cased before sending and switches to Russian.
    w.typingLine()->setText(QStringLiteral("эхо"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QCOMPARE(f.station->languageMode(), LanguageMode::Russian);
    QVERIFY(w.languageBox()->isChecked());
    QCOMPARE(w.languageLabel()->text(), QStringLiteral("РУСС"));
  }

  void exitSavesTheSettingsAndTheCloseBoxDoesNot() {
    {
      StationFixture f;
      QVERIFY(f.StartAndSettle());
      f.station->settings().setFieldText(SettingsField::CallSign, "R1ABC");
      f.station->mainWindow().close();
      QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("Установки.txt"))));
    }
    QTemporaryDir top;
    const QString nested = top.filePath(QStringLiteral("new/folder"));
    StationFixture g("loopback", std::filesystem::path(nested.toStdString()));
    QVERIFY(g.StartAndSettle());
    g.station->settings().setFieldText(SettingsField::CallSign, "R1ABC");
    g.station->mainWindow().exitButton()->click();
    QFile saved(nested + QStringLiteral("/Установки.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("=R1ABC;"));
    QVERIFY(g.errors.isEmpty());
  }

  void aPortThatCannotOpenIsReportedOnceAndTheStationRunsOn() {
    StationFixture f("/dev/parport-does-not-exist");
    QVERIFY(f.StartAndSettle());
    QCOMPARE(f.errors.size(), 1);
    QVERIFY2(f.errors[0].contains(QStringLiteral("/dev/parport-does-not-exist")), qPrintable(f.errors[0]));
    QVERIFY(f.errors[0].startsWith(QStringLiteral("Ошибка: ")));
    // The start-up text is still journaled and sets Russian mode.
    QVERIFY(f.JournalLines().last().startsWith(QStringLiteral("Э  ")));
    QCOMPARE(f.station->mainWindow().languageLabel()->text(), QStringLiteral("РУСС"));
  }
};

}  // namespace didada

QTEST_MAIN(didada::StationTest)
#include "station_test.moc"
