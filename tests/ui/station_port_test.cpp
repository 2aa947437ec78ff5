// "Порт" in the running station: the dialog opens on the port in use, and the choice is
// remembered for the next start (with the rig beside it) while this run stays on its port.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/preferences.hpp"
#include "app/station.hpp"
#include "ui/main_window.hpp"
#include "ui/port_dialog.hpp"

namespace didada {

class StationPortTest : public QObject {
  Q_OBJECT

 private slots:
  void theChosenPortIsRememberedForTheNextStart() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    QStringList errors;
    StationOptions options;
    options.port = "loopback";
    options.dataDir = folder.path().toStdString();
    options.preferencesFile = file.toStdString();
    Station station(std::move(options), [&errors](const QString&, const QString& text) { errors << text; });
    station.Start();
    MainWindow& w = station.mainWindow();

    QTest::mouseClick(w.portButton(), Qt::LeftButton);
    PortDialog* dialog = station.portDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->portValue(), QStringLiteral("loopback"));
    QTest::mouseClick(w.portButton(), Qt::LeftButton);  // a second click raises the same dialog
    QCOMPARE(station.portDialog(), dialog);

    dialog->setPortValue(QStringLiteral("serial:/dev/ttyUSB0,ptt=rts"));
    RigctldOptions rigctld;
    rigctld.model = 3073;
    rigctld.device = "/dev/ttyUSB1";
    dialog->setRig(QStringLiteral("127.0.0.1:4540"), rigctld, true);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("Выбрать")) button->click();
    }
    QVERIFY(QTest::qWaitFor([&] { return station.portDialog() == nullptr; }, 2000));
    QCOMPARE(Preferences(file).port(), std::optional<std::string>("serial:/dev/ttyUSB0,ptt=rts"));
    QCOMPARE(StartupPort(std::nullopt, Preferences(file)), std::string("serial:/dev/ttyUSB0,ptt=rts"));
    QCOMPARE(StartupRig(std::nullopt, Preferences(file))->port, std::string("4540"));
    QCOMPARE(Preferences(file).rigctld()->model, 3073);
    QCOMPARE(Preferences(file).rigctld()->device, std::string("/dev/ttyUSB1"));

    // The operator is told when it applies; the running loop stays on its port.
    const QList<QMessageBox*> notes = w.findChildren<QMessageBox*>();
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.front()->text().startsWith(QStringLiteral("Порт будет открыт при следующем запуске: serial:")),
             qPrintable(notes.front()->text()));
    QVERIFY(errors.isEmpty());
  }

  // The keyer's preferences as written in the file, each falling back to its default when
  // absent or out of range; an unknown mode is named.
  void keyerPreferencesAndTheirDefaults() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    const KeyerPreferences defaults = Preferences(file).keyer();
    QCOMPARE(defaults.paddle, PaddleSettings{});
    QCOMPARE(defaults.weight, 3.0);
    QCOMPARE(defaults.overallWpm, 0.0);
    QCOMPARE(defaults.debounceMs, 3.0);
    QVERIFY(!defaults.speedStepsInWpm);
    QVERIFY(defaults.error.empty());
    {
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

QTEST_MAIN(didada::StationPortTest)
#include "station_port_test.moc"
