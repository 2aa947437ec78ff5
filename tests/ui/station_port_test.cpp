// "Порт" in the running station: the dialog opens on the port in use, and the choice is
// remembered for the next start (with the rig beside it) while this run stays on its port.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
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
};

}  // namespace didada

QTEST_MAIN(didada::StationPortTest)
#include "station_port_test.moc"
