// "Порт" in the running station: the dialog opens on the port in use, and the choice is
// remembered and takes effect at once, the rig beside it; the first start without a port asks.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/preferences.hpp"
#include "app/station.hpp"
#include "port/port_spec.hpp"
#include "ui/main_window.hpp"
#include "ui/port_dialog.hpp"

namespace didada {

// Qt Test runs the private slots as test cases, so Choose, which stands outside them, stays a
// helper. Each case works in its own temporary folder: the preferences file starts absent, and
// nothing that one case writes reaches another.
class StationPortTest : public QObject {
  Q_OBJECT

 private:
  // Finds the button by its caption, not by a pointer. With another caption nothing is clicked,
  // the dialog stays open, and the caller's wait for portDialog() to turn null runs out.
  static void Choose(PortDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("Выбрать")) button->click();
    }
  }

 private slots:
  void theChosenPortIsRememberedAndTakesEffectAtOnce() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    const QString replay = folder.filePath(QStringLiteral("cq.txt"));
    {
      // The inner scope closes the file, so its text is on disk before the station is told to open
      // the path.
      QFile timing(replay);
      QVERIFY(timing.open(QIODevice::WriteOnly));
      timing.write("mark 60ms\nspace 60ms\n");
    }
    // Declared before the station, whose error callback holds a reference to it: locals are
    // destroyed in reverse order, so the list outlives the station.
    QStringList errors;
    StationOptions options;
    options.port = LinePortOnly(LinePortKind::Loopback);
    options.dataDir = folder.path().toStdString();
    options.preferencesFile = file.toStdString();
    Station station(std::move(options), [&errors](const QString&, const QString& text) { errors << text; });
    station.Start();
    QVERIFY(QTest::qWaitFor([&] { return station.loopRunning(); }, 5000));
    MainWindow& w = station.mainWindow();

    QTest::mouseClick(w.portButton(), Qt::LeftButton);
    PortDialog* dialog = station.portDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->portValue(), QStringLiteral("loopback"));
    QTest::mouseClick(w.portButton(), Qt::LeftButton);  // a second click raises the same dialog
    QCOMPARE(station.portDialog(), dialog);

    // "replay:" and the path is the spelling used throughout: the dialog takes it, the preferences
    // keep it and FormatPortSpec gives it back, so one string serves for all the comparisons
    // below.
    dialog->setPortValue(QStringLiteral("replay:") + replay);
    RigctldOptions rigctld;
    rigctld.model = 3073;
    rigctld.device = "/dev/ttyUSB1";
    dialog->setRig(QStringLiteral("127.0.0.1:4540"), rigctld, false);
    Choose(*dialog);
    // portDialog() turning null marks the choice as handled. The checks that follow read their
    // results at once, without waits of their own.
    QVERIFY(QTest::qWaitFor([&] { return station.portDialog() == nullptr; }, 2000));
    // Remembered for the next start, and running now: the worker on the new port, the rig
    // client on the new address.
    QCOMPARE(Preferences(file).port(), std::optional<std::string>(("replay:" + replay).toStdString()));
    // No rig is passed in, so the answer comes from the saved preferences. "4540" is what follows
    // the colon in the address given to the dialog.
    QCOMPARE((*StartupRig(std::nullopt, Preferences(file)))->port, std::string("4540"));
    QVERIFY(station.runtime().portSpec().has_value());
    QCOMPARE(FormatPortSpec(*station.runtime().portSpec()), ("replay:" + replay).toStdString());
    QVERIFY(station.loopRunning());
    QVERIFY(station.rig() != nullptr);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY(w.findChildren<QMessageBox*>().isEmpty());  // no "next start" note any more

    // A port that cannot be opened: said once, the station runs on without access.
    QTest::mouseClick(w.portButton(), Qt::LeftButton);
    // The first dialog is gone, so the pointer must be fetched again before it is used.
    dialog = station.portDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->portValue(), QStringLiteral("replay:") + replay);
    dialog->setPortValue(QStringLiteral("replay:") + folder.filePath(QStringLiteral("missing.txt")));
    // An empty rig address turns the rig off: rig() is null at the end, though it was set after
    // the first choice.
    dialog->setRig(QString(), rigctld, false);
    Choose(*dialog);
    QVERIFY(QTest::qWaitFor([&] { return station.portDialog() == nullptr; }, 2000));
    // The list was empty before this choice, so the one entry belongs to the missing file.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().contains(QStringLiteral("missing.txt")), qPrintable(errors.front()));
    QVERIFY(station.loopRunning());
    QVERIFY(station.rig() == nullptr);
  }

  void theFirstStartWithoutAPortAsksWithTheLoopbackChosen() {
    QTemporaryDir folder;
    QStringList errors;
    StationOptions options;
    options.port = std::nullopt;
    options.dataDir = folder.path().toStdString();
    options.preferencesFile = folder.filePath(QStringLiteral("didada.conf")).toStdString();
    Station station(std::move(options), [&errors](const QString&, const QString& text) { errors << text; });
    station.Start();
    // Start() itself opens the dialog, so no click or wait comes before this.
    PortDialog* dialog = station.portDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->portValue(), QStringLiteral("loopback"));
    QVERIFY(!station.runtime().portSpec().has_value());
    // Pressing the button with nothing changed accepts the loopback offered; until then the
    // runtime has no port at all.
    Choose(*dialog);
    QVERIFY(QTest::qWaitFor([&] { return station.portDialog() == nullptr; }, 2000));
    QCOMPARE(station.runtime().portSpec(), std::optional<PortSpec>(LinePortOnly(LinePortKind::Loopback)));
    QVERIFY(errors.isEmpty());
  }

  // The keyer's preferences as written in the file, each falling back to its default when
  // absent or out of range; an unknown mode is named.
  void keyerPreferencesAndTheirDefaults() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    // The file does not exist yet, so these are the defaults of an empty store.
    const KeyerPreferences defaults = Preferences(file).keyer();
    QCOMPARE(defaults.paddle, PaddleSettings{});
    QCOMPARE(defaults.weight, 3.0);
    QCOMPARE(defaults.overallWpm, 0.0);
    QCOMPARE(defaults.debounceMs, 3.0);
    QVERIFY(!defaults.speedStepsInWpm);
    QVERIFY(defaults.error.empty());
    {
      // QSettings writes its pending values when it is destroyed; the scope ends before
      // Preferences reads the file.
      QSettings settings(file, QSettings::IniFormat);
      settings.setValue(QStringLiteral("keyer/mode"), QStringLiteral("ultimatic"));
      settings.setValue(QStringLiteral("keyer/swap"), true);
      settings.setValue(QStringLiteral("keyer/switchpoint"), 30);
      settings.setValue(QStringLiteral("keyer/weight"), 3.5);
      settings.setValue(QStringLiteral("keyer/farnsworthWpm"), 12);
      settings.setValue(QStringLiteral("keyer/speedStepsInWpm"), true);
      settings.setValue(QStringLiteral("keyer/debounceMs"), 1.5);
    }
    KeyerPreferences keyer = Preferences(file).keyer();
    QCOMPARE(keyer.paddle.mode, PaddleMode::Ultimatic);
    QVERIFY(keyer.paddle.swap);
    QCOMPARE(keyer.paddle.switchpointPercent, 30);
    QCOMPARE(keyer.weight, 3.5);
    QCOMPARE(keyer.overallWpm, 12.0);
    QCOMPARE(keyer.debounceMs, 1.5);
    QVERIFY(keyer.speedStepsInWpm);
    {
      // Only three keys are overwritten, the rest of the file stays. The bad numbers are not
      // clamped and do not keep their earlier values: weight 7 gives 3.0, not 3.5, and switchpoint
      // 150 gives 50, not 30. Only the mode leaves a message in error.
      QSettings settings(file, QSettings::IniFormat);
      settings.setValue(QStringLiteral("keyer/mode"), QStringLiteral("iambic"));
      settings.setValue(QStringLiteral("keyer/weight"), 7);
      settings.setValue(QStringLiteral("keyer/switchpoint"), 150);
    }
    keyer = Preferences(file).keyer();
    QCOMPARE(keyer.paddle.mode, kDefaultPaddleMode);
    QCOMPARE(keyer.error, std::string("keyer/mode: 'iambic' is none of iambic-a, iambic-b, ultimatic, bug, straight"));
    QCOMPARE(keyer.weight, 3.0);
    QCOMPARE(keyer.paddle.switchpointPercent, 50);
  }
};

}  // namespace didada

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(didada::StationPortTest)
#include "station_port_test.moc"
