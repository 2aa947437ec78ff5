// The whole station on the loopback port: what it keys, it hears, decodes and journals.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "support/station_fixture.hpp"
#include "ui/main_window.hpp"
#include "ui/typing_line.hpp"

namespace didada {

using testing::StationFixture;

namespace {

void Send(MainWindow& w, const QString& text) {
  w.typingLine()->setText(text);
  QTest::keyClick(w.typingLine(), Qt::Key_Return);
}

bool HasEntry(const StationFixture& f, const QString& start) {
  for (const QString& line : f.JournalLines()) {
    if (line.startsWith(start)) return true;
  }
  return false;
}

}  // namespace

class StationEndToEnd : public QObject {
  Q_OBJECT

 private slots:
  void whatIsKeyedIsReceivedAndJournaled() {
    StationFixture f;
    QVERIFY(f.StartAndSettle());
    MainWindow& w = f.station->mainWindow();
    // The start-up "Э" comes back first, as the text that ends the warm-up.
    QVERIFY(QTest::qWaitFor([&] { return f.JournalLines().size() >= 2; }, 15000));
    // A fast speed keeps the test short; keyer and receiver both count loop passes, so the
    // decoding does not depend on how busy the machine is.
    w.speedControl()->setValue(90);

    // Each word is sent once the one before has come back, so every pause is a word gap.
    for (int word = 0; word < 2; ++word) {
      const qsizetype before = f.JournalLines().size();
      Send(w, QStringLiteral("париж"));
      QVERIFY(f.JournalLines().first().startsWith(QStringLiteral("ПАРИЖ  ")));
      QVERIFY2(QTest::qWaitFor([&] { return f.JournalLines().size() >= before + 2; }, 15000),
               qPrintable(f.JournalLines().join('\n')));
    }
    QVERIFY2(HasEntry(f, QStringLiteral("_ПАРИЖ_  ")), qPrintable(f.JournalLines().join('\n')));

    // In English with "Q-код" ticked a received QRL is written out; its "Я" switches back to Russian.
    w.languageBox()->click();
    QCOMPARE(f.station->languageMode(), LanguageMode::English);
    w.qCodeBox()->setChecked(true);
    Send(w, QStringLiteral("qrl"));
    QVERIFY(HasEntry(f, QStringLiteral("QRL  ")));
    QVERIFY2(QTest::qWaitFor([&] { return HasEntry(f, QStringLiteral("_Q.RL(Я занят)_  ")); }, 15000),
             qPrintable(f.JournalLines().join('\n')));
    QCOMPARE(f.station->languageMode(), LanguageMode::Russian);

    // Saved, the station restarted on the same folder: the same journal comes back.
    w.saveJournalButton()->click();
    QVERIFY(f.errors.isEmpty());
    const QStringList saved = f.JournalLines();
    const std::filesystem::path folder = f.folder.path().toStdString();
    f.station.reset();

    StationFixture again("loopback", folder);
    QVERIFY(again.StartAndSettle());
    QCOMPARE(again.JournalLines(), saved);
  }
};

}  // namespace didada

QTEST_MAIN(didada::StationEndToEnd)
#include "station_e2e_test.moc"
