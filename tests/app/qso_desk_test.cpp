// The QSO log at the station: a call from the received text into the log, a double-click on a
// Cyrillic call, the stored texts' macros, a full disk, the preferences. The log's rules
// themselves are tested on the core (tests/log).
#include "app/qso_desk.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "app/preferences.hpp"
#include "app/station.hpp"
#include "log/qso_log.hpp"
#include "settings/station_settings.hpp"
#include "support/temp_folder.hpp"
#include "ui/journal_memo.hpp"
#include "ui/main_window.hpp"
#include "ui/qso_panel.hpp"
#include "ui/typing_line.hpp"

namespace didada {
namespace {

constexpr std::int64_t kNow = 1'798'143'545;  // 2026-12-24 20:19:05 UTC

// A whole station on the loopback port, with its log and preferences in a temporary folder and a
// clock the test sets by hand. The callbacks given to the station capture this object's address,
// so a fixture must stay where it was built.
struct DeskFixture {
  // `logBytes`: what log.sqlite holds before the station starts; empty: no file.
  explicit DeskFixture(const std::string& logBytes = {}) {
    // Has to be on disk before the Station is built, since the log's state is already reported at
    // start.
    if (!logBytes.empty()) testing::WriteBytes(LogFilePath(folder.path().toStdString()), logBytes);
    StationOptions options;
    options.port = LinePortOnly(LinePortKind::Loopback);
    options.dataDir = folder.path().toStdString();
    options.preferencesFile = folder.filePath(QStringLiteral("didada.conf")).toStdString();
    // Reads the member at each call, so assigning `now` moves the station's clock without waiting.
    options.utcNow = [this] { return now; };
    station =
        std::make_unique<Station>(std::move(options), [this](const QString&, const QString& text) { errors << text; });
    station->settings().setFieldText(SettingsField::CallSign, "UA3AAA");
  }
  QsoDesk& desk() { return station->qsoDesk(); }
  QsoPanel& panel() { return desk().panel(); }
  MainWindow& window() { return station->mainWindow(); }
  // Text in the receive line, handed to the journal as at a word gap.
  void Receive(const QString& text) {
    // setText does not emit textEdited, which Qt keeps for the user's own typing, so the signal is
    // emitted by hand.
    window().receiveLine()->setText(text);
    emit window().receiveLine()->textEdited(text);
    // Used here only to flush the receive line into the journal; the station stays in use and this
    // may run several times in one test.
    station->OnAboutToQuit();
  }

  // Members are destroyed in reverse order: the station, declared last, goes first, while the
  // folder, the error list and the clock it refers to still exist.
  QTemporaryDir folder;
  QStringList errors;
  std::int64_t now = kNow;
  std::unique_ptr<Station> station;
};

}  // namespace

class QsoDeskTest : public QObject {
  Q_OBJECT

 private slots:
  void aDecodedCallIsOfferedTakenAndLogged() {
    DeskFixture f;
    f.window().bandCombo()->setCurrentIndex(4);
    // Changing the index from code does not emit activated, which stands for the operator's
    // choice.
    emit f.window().bandCombo()->activated(4);  // "14,0"

    f.Receive(QStringLiteral("CQ CQ DE RA3XYZ RA3XYZ K"));
    // Offered, not typed in for the operator.
    QVERIFY(f.panel().candidateButton()->isVisibleTo(&f.panel()));
    QCOMPARE(f.panel().candidateButton()->text(), QStringLiteral("RA3XYZ"));
    QCOMPARE(f.panel().callEdit()->text(), QString());

    // Taking the offered call comes before the second reception, so that only the answer falls
    // within the open contact.
    f.panel().candidateButton()->click();
    QCOMPARE(f.panel().callEdit()->text(), QStringLiteral("RA3XYZ"));
    f.Receive(QStringLiteral("UA3AAA DE RA3XYZ UR 579"));
    f.panel().rstReceivedEdit()->setText(QStringLiteral("579"));
    f.panel().nameEdit()->setText(QStringLiteral("Иван"));
    // The clock moves only now: everything before happened at kNow, so the record must start there
    // and end 95 seconds later.
    f.now = kNow + 95;
    QTest::keyClick(f.panel().callEdit(), Qt::Key_Return);

    QCOMPARE(f.panel().statusLabel()->text(), QStringLiteral("Записано: RA3XYZ"));
    QCOMPARE(f.panel().callEdit()->text(), QString());
    // After logging, the report field is back at its default 599, not empty and not the 579 just
    // stored.
    QCOMPARE(f.panel().rstReceivedEdit()->text(), QStringLiteral("599"));
    auto all = f.desk().OpenLog()->All();
    QVERIFY(all && all->size() == 1);
    const QsoRecord& r = all->front();
    QCOMPARE(r.call, std::string("RA3XYZ"));
    QCOMPARE(r.startUtc, kNow);
    QCOMPARE(r.endUtc, kNow + 95);
    // The list's "14,0" is in MHz: 14.0 × 1,000,000 gives 14,000,000 Hz, which belongs to the 20m
    // band.
    QCOMPARE(r.frequencyHz, std::int64_t{14'000'000});
    QCOMPARE(r.band, std::string("20m"));
    QCOMPARE(r.rstSent, std::string("599"));
    QCOMPARE(r.rstReceived, std::string("579"));
    QCOMPARE(r.name, std::string("Иван"));
    QCOMPARE(r.stationCall, std::string("UA3AAA"));
    // The journal's lines while the contact was open: the answer, not the call before it.
    QVERIFY2(r.journalLines.rfind("UA3AAA DE RA3XYZ UR 579  ", 0) == 0, r.journalLines.c_str());
    QVERIFY2(r.journalLines.find("CQ") == std::string::npos, r.journalLines.c_str());
    QCOMPARE(f.panel().recentList()->count(), 1);
    QVERIFY(f.panel().recentList()->item(0)->text().startsWith(QStringLiteral("2026-12-24 20:19 RA3XYZ 14.000 20m")));

    // The same call again: worked before, with when and which band.
    f.panel().callEdit()->setFocus();
    // Typed in lower case on purpose: the field turns the call to capitals, and the lookup finds
    // the contact logged above.
    QTest::keyClicks(f.panel().callEdit(), QStringLiteral("ra3xyz"));
    QCOMPARE(f.panel().callEdit()->text(), QStringLiteral("RA3XYZ"));
    QCOMPARE(f.panel().workedBeforeLabel()->text(), QStringLiteral("Уже работали: 2026-12-24 20:19 20m"));
  }

  void aDoubleClickPutsACyrillicCallInLatin() {
    DeskFixture f;
    MainWindow& w = f.window();
    w.prependJournalLine(QStringLiteral("ДЕ УА9АБЦ/П  14,0 МГц 20:19:05 GMT"));
    JournalMemo* memo = w.journalMemo();
    QTextCursor cursor(memo->document()->firstBlock());
    // Position 5 lies inside the call: "ДЕ " takes 0 to 2, "УА" 3 and 4, and the cursor stands
    // before the 9. The click must take the whole word, including "/П".
    cursor.setPosition(5);
    // cursorRect is in viewport coordinates, hence the click goes to the viewport and not to the
    // memo itself.
    const QPoint point = memo->cursorRect(cursor).center();
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(f.panel().callEdit()->text(), QStringLiteral("UA9ABC/P"));

    w.receiveLine()->setText(QStringLiteral("QRZ? R1ABC"));
    w.receiveLine()->setCursorPosition(0);
    // The width of the text up to "R1A" puts the click in the middle of the second word; with the
    // cursor at 0 the line is not scrolled, so the distance counts from its left end.
    const int x = w.receiveLine()->fontMetrics().horizontalAdvance(QStringLiteral("QRZ? R1A")) + 2;
    QTest::mouseDClick(w.receiveLine(), Qt::LeftButton, {}, QPoint(x, w.receiveLine()->height() / 2));
    QCOMPARE(f.panel().callEdit()->text(), QStringLiteral("R1ABC"));
  }

  void theStoredTextsMacrosAreFilledWhenSent() {
    DeskFixture f;
    f.panel().setCall(QStringLiteral("RA3XYZ"));
    f.panel().nameEdit()->setText(QStringLiteral("Иван"));
    // The expanded text is in CP1251: the four escaped bytes are "Иван". With an empty log the
    // number is 1, sent with three digits as 001.
    QCOMPARE(f.desk().ExpandTyped("{CALL} DE {MYCALL} UR {RST} NR {NR} {NAME} K"),
             std::string("RA3XYZ DE UA3AAA UR 599 NR 001 \xC8\xE2\xE0\xED K"));
    // Braces that hold no macro name pass through unchanged.
    const std::string plain = "CQ {} DE UA3AAA";
    QCOMPARE(f.desk().ExpandTyped(plain), plain);

    // Cut numbers from the window's box, remembered in the preferences.
    f.panel().cutNumbersBox()->click();
    // The cut form sends T for a zero, so 001 becomes TT1.
    QCOMPARE(f.desk().ExpandTyped("{NR}"), std::string("TT1"));
    // A new Preferences object reads the file again, which shows that the click has already
    // written it.
    QVERIFY(Preferences(f.folder.filePath(QStringLiteral("didada.conf"))).cutNumbers());
    f.panel().qCodesInRussianBox()->click();
    QVERIFY(Preferences(f.folder.filePath(QStringLiteral("didada.conf"))).qCodesInRussian());

    // Through the typing line into the journal, and the number into the record.
    f.window().typingLine()->setText(QStringLiteral("{call} NR {nr}"));
    QTest::keyClick(f.window().typingLine(), Qt::Key_Return);
    QVERIFY2(f.station->journal().line(0).rfind("RA3XYZ NR TT1  ", 0) == 0, f.station->journal().line(0).c_str());
    QVERIFY(f.desk().LogContact());
    // The record keeps the plain number 1, although it went out as TT1.
    QCOMPARE(f.desk().OpenLog()->All()->front().serialSent, std::optional<std::int64_t>(1));
  }

  void aFullDiskIsReportedAndTheContactStaysInTheWindow() {
    DeskFixture f;
    f.panel().setCall(QStringLiteral("RA3XYZ"));
    // A note of 20,000 characters cannot fit under the 4096-byte limit set below, so the write is
    // bound to fail.
    f.panel().noteEdit()->setText(QString(20000, QLatin1Char('x')));
    {
      // The limit holds only within this block; the second attempt after it runs without one and
      // must succeed with the same window contents.
      const testing::FileSizeLimit limit(4096);
      QVERIFY(!f.desk().LogContact());
    }
    QVERIFY2(f.panel().statusLabel()->text().startsWith(QStringLiteral("Не записано, запись осталась в окне: ")),
             qPrintable(f.panel().statusLabel()->text()));
    QCOMPARE(f.panel().callEdit()->text(), QStringLiteral("RA3XYZ"));
    QCOMPARE(f.panel().noteEdit()->text().size(), 20000);
    QVERIFY(f.desk().LogContact());
    // Exactly one record: the failed attempt left nothing behind that would count as a second
    // contact.
    QCOMPARE(*f.desk().OpenLog()->Count(), std::int64_t{1});
  }

  void aDamagedLogIsSaidAtStartAndTheContactStays() {
    DeskFixture f("not a log at all, but a text the operator put here\n");
    QVERIFY2(f.panel().statusLabel()->text().startsWith(QStringLiteral("Журнал связей не открыт: ")),
             qPrintable(f.panel().statusLabel()->text()));
    QVERIFY(f.panel().statusLabel()->text().contains(QStringLiteral("log.sqlite")));
    f.panel().setCall(QStringLiteral("RA3XYZ"));
    QVERIFY(!f.desk().LogContact());
    QCOMPARE(f.panel().callEdit()->text(), QStringLiteral("RA3XYZ"));
    // The damaged file must stay byte for byte as it was, after both the start and the refused
    // contact, so the operator's data is not overwritten by a new log.
    QCOMPARE(testing::ReadBytes(LogFilePath(f.folder.path().toStdString())),
             std::string("not a log at all, but a text the operator put here\n"));
  }
};

}  // namespace didada

// Creates a full QApplication, which the widgets and simulated clicks need.
QTEST_MAIN(didada::QsoDeskTest)
#include "qso_desk_test.moc"
