/*
 * Drives the port dialog through its widgets and checks the text value it yields, then checks the
 * preferences and the start-up choice of port and rig. The dialog tests share one path:
 * setPortValue spreads a value over the boxes, a box may then be moved as the operator would move
 * it, and portValue must give the right text back. Ports and sound inputs come from fixed lists,
 * and what the dialog hands over is recorded in the test controls. Preferences are kept in a
 * temporary folder and read back through a newly built object, so that nothing rests on the state
 * of the one that wrote them.
 */
#include "ui/port_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/preferences.hpp"
#include "ui/test_port_controls.hpp"

using didada::PortChoice;
using didada::PortDialog;
using didada::Preferences;

namespace {

// The by-id entry has a path that differs from its label, so a test using it fails if the dialog
// hands back what it shows. Paths absent here, such as /dev/ttyS3 and /dev/parport2, serve the
// rows about ports that are not listed.
const std::vector<PortChoice> kPorts = {
    {PortChoice::Kind::Parallel, "/dev/parport0", "/dev/parport0"},
    {PortChoice::Kind::Serial, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
     "usb-FTDI_FT232R-if00-port0 (/dev/ttyUSB0)"},
    {PortChoice::Kind::Serial, "/dev/ttyUSB1", "/dev/ttyUSB1"},
};

// The numbers have gaps and are not positions. The row below that asks for "audio:3" expects the
// box to keep showing the number, not the name that carries it here.
const std::vector<didada::AudioInputChoice> kInputs = {
    {0, "HDA Intel PCH: ALC892 Analog (hw:0,0)", false},
    {3, "USB Audio CODEC", false},
    {5, "pulse", true},
};

// Matches the exact caption, so a caption changed in the dialog has to be changed in the callers
// too. The first match wins, and null means that no button has that text.
QPushButton* Button(PortDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

}  // namespace

// QTest finds the private slots through the meta-object and runs each as a test. A slot ending in
// _data only fills the table for its namesake, which then runs once per row, so the two must be
// renamed together.
class PortDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void everyPortValueComesBackAsItWasShown_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");  // the port box's text
    QTest::newRow("parallel") << "/dev/parport0"
                              << "/dev/parport0";
    QTest::newRow("loopback") << "loopback"
                              << "Петля: станция слышит себя (loopback)";
    // Settings left at their defaults must not be spelled out: a value without options has to come
    // back without options.
    QTest::newRow("serial by id, defaults") << "serial:/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
                                            << "usb-FTDI_FT232R-if00-port0 (/dev/ttyUSB0)";
    // The comparison is of text, so the options stand in the order in which the dialog has to
    // write them, not just with the right settings.
    QTest::newRow("serial, every line moved")
        << "serial:/dev/ttyUSB1,key=rts,ptt=dtr,lead=20,tail=40,in=dsr,invert,freq=dcd"
        << "/dev/ttyUSB1";
    QTest::newRow("serial, paddle") << "serial:/dev/ttyUSB1,dit=dsr,dah=dcd,paddle-invert"
                                    << "/dev/ttyUSB1";
    QTest::newRow("serial, hand key") << "serial:/dev/ttyUSB1,in=dcd,handkey=cts"
                                      << "/dev/ttyUSB1";
    QTest::newRow("serial, contacts powered by RTS") << "serial:/dev/ttyUSB1,power=rts"
                                                     << "/dev/ttyUSB1";
    // A port that is no longer plugged in must not be lost: the box shows its path without the
    // prefix, and both the kind and the options return.
    QTest::newRow("serial not listed") << "serial:/dev/ttyS3,in=dcd"
                                       << "/dev/ttyS3";
    QTest::newRow("parallel not listed") << "/dev/parport2"
                                         << "/dev/parport2";
    // This kind and the next have no label of their own, so the box shows the whole value, prefix
    // included.
    QTest::newRow("replay") << "replay:signal.txt"
                            << "replay:signal.txt";
    QTest::newRow("winkeyer") << "winkeyer:/dev/ttyUSB0"
                              << "winkeyer:/dev/ttyUSB0";
  }
  void everyPortValueComesBackAsItWasShown() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // Declared before the dialog so that it is destroyed after it; the dialog goes on using the
    // controls after construction, for instance when a port is chosen.
    didada::testing::TestPortControls controls;
    PortDialog dialog(kPorts, controls);
    dialog.setPortValue(value);
    QCOMPARE(dialog.portBox()->currentText(), shown);
    QCOMPARE(dialog.portValue(), value);
  }

  // A sound input for the signal, with or without a port for the key after "+".
  void everyAudioValueComesBackAsItWasShown_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("source");  // the source box's text
    QTest::addColumn<QString>("key");     // the port box's text
    // The port box shows this entry whenever the value has no "+" part.
    const QString none = QStringLiteral("нет: только прием звука");
    QTest::newRow("default input") << "audio"
                                   << "звуковая карта (вход по умолчанию)" << none;
    QTest::newRow("listed input") << "audio:USB Audio CODEC"
                                  << "звуковая карта: USB Audio CODEC" << none;
    QTest::newRow("input not listed") << "audio:pulse"
                                      << "звуковая карта: pulse" << none;
    // The "+" parts two complete values. The left one goes to the source box and the right one to
    // the port box, which shows only /dev/ttyUSB1; ptt=rts and lead=30 appear in neither box and
    // must still come back.
    QTest::newRow("listed input, serial key") << "audio:USB Audio CODEC+serial:/dev/ttyUSB1,ptt=rts,lead=30"
                                              << "звуковая карта: USB Audio CODEC"
                                              << "/dev/ttyUSB1";
    QTest::newRow("input by index, parallel key") << "audio:3+/dev/parport0"
                                                  << "звуковая карта: 3"
                                                  << "/dev/parport0";
    QTest::newRow("serial not listed") << "audio+serial:/dev/ttyUSB0"
                                       << "звуковая карта (вход по умолчанию)"
                                       << "/dev/ttyUSB0";
    QTest::newRow("recording") << "wav:signal.wav"
                               << "запись: signal.wav" << none;
    QTest::newRow("recording, loopback key") << "wav:signal.wav+loopback"
                                             << "запись: signal.wav"
                                             << "Петля: станция слышит себя (loopback)";
  }
  void everyAudioValueComesBackAsItWasShown() {
    QFETCH(QString, value);
    QFETCH(QString, source);
    QFETCH(QString, key);
    didada::testing::TestPortControls controls(kInputs);
    PortDialog dialog(kPorts, controls);
    dialog.setPortValue(value);
    QCOMPARE(dialog.sourceBox()->currentText(), source);
    QCOMPARE(dialog.portBox()->currentText(), key);
    QCOMPARE(dialog.portValue(), value);
    // Every row hears its signal as sound, so the pitch search is offered and the value may be
    // chosen even where there is no port for the key.
    QVERIFY(dialog.searchPitchBox()->isEnabled());
    QVERIFY(Button(dialog, QStringLiteral("Выбрать"))->isEnabled());
  }

  void choosingASoundInputKeepsTheKeyPortAndWithoutOneThereIsNothingToChoose() {
    didada::testing::TestPortControls controls(kInputs);
    PortDialog dialog(kPorts, controls);
    dialog.setPortValue(QStringLiteral("serial:/dev/ttyUSB1,ptt=rts"));
    // Here the signal comes from a line of the serial port, where there is no pitch to look for.
    QVERIFY(!dialog.searchPitchBox()->isEnabled());
    dialog.sourceBox()->setCurrentIndex(
        dialog.sourceBox()->findText(QStringLiteral("звуковая карта: USB Audio CODEC")));
    QCOMPARE(dialog.portValue(), QStringLiteral("audio:USB Audio CODEC+serial:/dev/ttyUSB1,ptt=rts"));
    dialog.sourceBox()->setCurrentIndex(0);  // back to the port's signal line
    dialog.portBox()->setCurrentText(QStringLiteral("нет: только прием звука"));
    // With neither a source nor a port nothing is left to describe, so the value is empty and the
    // button is disabled.
    QCOMPARE(dialog.portValue(), QString());
    QVERIFY(!Button(dialog, QStringLiteral("Выбрать"))->isEnabled());
  }

  void thePitchIsFixedOrSearchedAndRemembered() {
    didada::testing::TestPortControls controls(kInputs);
    PortDialog dialog(kPorts, controls);
    dialog.setPortValue(QStringLiteral("audio"));
    // Zero means that the pitch is searched for. The spin box is therefore enabled only while a
    // fixed pitch is set, and ticking the search box below brings zero back.
    QCOMPARE(dialog.pitchHz(), 0.0);
    QVERIFY(!dialog.pitchSpin()->isEnabled());
    dialog.setPitchHz(700);
    QVERIFY(dialog.pitchSpin()->isEnabled());
    QCOMPARE(dialog.pitchHz(), 700.0);
    dialog.searchPitchBox()->setChecked(true);
    QCOMPARE(dialog.pitchHz(), 0.0);
    dialog.setPitchHz(5000);  // out of the CW range: searched
    QCOMPARE(dialog.pitchHz(), 0.0);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    // The preferences keep the same convention: nothing stored reads as 0 and 640 comes back
    // unchanged, while 90 is accepted by the setter and still reads as 0.
    QCOMPARE(Preferences(file).audioPitch(), 0.0);
    QVERIFY(Preferences(file).setAudioPitch(640));
    QCOMPARE(Preferences(file).audioPitch(), 640.0);
    QVERIFY(Preferences(file).setAudioPitch(90));
    QCOMPARE(Preferences(file).audioPitch(), 0.0);
  }

  void aTypedDevicePathIsASerialPort() {
    didada::testing::TestPortControls controls;
    PortDialog dialog(kPorts, controls);
    // Sets the text as typing does, without picking an entry. The bare path has no prefix to tell
    // its kind, and the value must gain "serial:" from the dialog.
    dialog.portBox()->setEditText(QStringLiteral("/dev/ttyACM0"));
    dialog.inputBox()->setCurrentText(QStringLiteral("DSR"));
    QCOMPARE(dialog.portValue(), QStringLiteral("serial:/dev/ttyACM0,in=dsr"));
  }

  void theLineMappingIsOfferedForSerialPortsOnlyAndTwoFunctionsOnOneLineCannotBeChosen() {
    didada::testing::TestPortControls controls;
    PortDialog dialog(kPorts, controls);
    dialog.setPortValue(QStringLiteral("/dev/parport0"));
    QVERIFY(!dialog.keyBox()->isEnabled());
    QVERIFY(!dialog.inputBox()->isEnabled());
    dialog.setPortValue(QStringLiteral("serial:/dev/ttyUSB1"));
    QVERIFY(dialog.keyBox()->isEnabled());
    // The lead time belongs to PTT, and the plain value assigns no line to it.
    QVERIFY(!dialog.leadSpin()->isEnabled());

    QPushButton* choose = Button(dialog, QStringLiteral("Выбрать"));
    QLabel* note = nullptr;
    // The note is recognised by its word wrap. The last such label wins, so the dialog must keep
    // this the only wrapped one for the test to read the right text.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->wordWrap()) note = label;
    }
    QVERIFY(note != nullptr);

    // Each mapping from the plain one: the reason it is refused, or empty when it can be chosen.
    struct Row {
      QComboBox* box;
      const char* line;
      QString reasonStart;
    };
    // The refusals show what a plain serial value means: the key is on DTR and the signal on CTS.
    // PTT or the supply on DTR therefore collides with the key, and the frequency input or hand
    // key on CTS with the signal. The dit contact is refused for another reason, since a paddle
    // needs its dah line as well.
    const Row rows[] = {
        {dialog.pttBox(), "DTR", QStringLiteral("манипуляция и PTT на одной линии")},
        {dialog.supplyBox(), "DTR", QStringLiteral("питание на линии манипуляции")},
        {dialog.frequencyBox(), "CTS", QStringLiteral("сигнал и частотомер на одной линии")},
        {dialog.ditBox(), "CTS", QStringLiteral("у манипулятора два контакта")},
        {dialog.handKeyBox(), "CTS", QStringLiteral("ключ на линии сигнала")},
        {dialog.handKeyBox(), "DCD", QString()},
        {dialog.pttBox(), "RTS", QString()},
    };
    for (const Row& row : rows) {
      // Each row starts again from the plain value; otherwise the mapping left by one row could
      // cause the refusal seen in the next.
      dialog.setPortValue(QStringLiteral("serial:/dev/ttyUSB1"));
      row.box->setCurrentText(QString::fromLatin1(row.line));
      QVERIFY2(note->text().startsWith(row.reasonStart), qPrintable(note->text()));
      QCOMPARE(choose->isEnabled(), row.reasonStart.isEmpty());
      QCOMPARE(row.box->currentText(), QString::fromLatin1(row.line));  // nothing moved by itself
    }
    // Relies on the last row of the table, which left PTT on RTS; with a line for PTT the lead
    // time can be set.
    QVERIFY(dialog.leadSpin()->isEnabled());

    // A paddle on CTS and DSR, the signal moved to DCD by hand.
    dialog.setPortValue(QStringLiteral("serial:/dev/ttyUSB1"));
    dialog.ditBox()->setCurrentText(QStringLiteral("CTS"));
    dialog.dahBox()->setCurrentText(QStringLiteral("DSR"));
    // The paddle now has both contacts, but its dit still shares CTS with the signal, so only
    // moving the signal clears the refusal.
    QVERIFY(!choose->isEnabled());
    dialog.inputBox()->setCurrentText(QStringLiteral("DCD"));
    dialog.paddleInvertBox()->setChecked(true);
    QVERIFY(choose->isEnabled());
    // The signal's move to DCD is not written out, unlike in the hand key row above, which has
    // in=dcd. With the paddle on CTS and DSR, DCD has to be what the value means by itself.
    QCOMPARE(dialog.portValue(), QStringLiteral("serial:/dev/ttyUSB1,dit=cts,dah=dsr,paddle-invert"));
  }

  void choosingHandsOverTheValueAndCancellingNothing() {
    didada::testing::TestPortControls controls;
    PortDialog dialog(kPorts, controls);
    QSignalSpy chosen(&dialog, &PortDialog::portChosen);
    dialog.setPortValue(QStringLiteral("serial:/dev/ttyUSB1,invert"));
    // Cancelling comes first because the spy and the list of changes only accumulate: both must
    // still be empty here, and then hold exactly one entry after the choice.
    Button(dialog, QStringLiteral("Отмена"))->click();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(controls.changes.empty());
    Button(dialog, QStringLiteral("Выбрать"))->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("serial:/dev/ttyUSB1,invert"));
    QCOMPARE(controls.changes, std::vector<std::string>{"serial:/dev/ttyUSB1,invert"});
  }

  void theRigComesBackAsShownAndABadOneCannotBeChosen() {
    didada::testing::TestPortControls controls;
    PortDialog dialog(kPorts, controls);
    dialog.setPortValue(QStringLiteral("loopback"));
    QVERIFY(dialog.rigAddressText().isEmpty());  // no rig by default
    QVERIFY(!dialog.rigModelSpin()->isEnabled());
    QPushButton* choose = Button(dialog, QStringLiteral("Выбрать"));
    QVERIFY(choose->isEnabled());

    didada::RigctldOptions rigctld;
    rigctld.model = 3073;
    // The same path as the by-id entry of kPorts, whose label differs, which is what makes the
    // check of the returned device below meaningful.
    rigctld.device = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    rigctld.baud = 19200;
    dialog.setRig(QStringLiteral("127.0.0.1:4540"), rigctld, true);
    QVERIFY(dialog.startRigctld());
    QVERIFY(dialog.rigModelSpin()->isEnabled());
    QCOMPARE(dialog.rigAddressText(), QStringLiteral("127.0.0.1:4540"));
    QCOMPARE(dialog.rigctldOptions().model, 3073);
    QCOMPARE(dialog.rigctldOptions().device, rigctld.device);  // the device, not its label
    QCOMPARE(dialog.rigctldOptions().baud, 19200);
    QVERIFY(choose->isEnabled());

    // Each of these leaves "Выбрать" disabled with the reason shown.
    const QString bad[] = {QStringLiteral("[::1"), QStringLiteral("host:port"), QStringLiteral("127.0.0.1:99999")};
    // An unclosed bracket, a port that is not a number, and one above 65535, the highest a TCP
    // port can be.
    for (const QString& address : bad) {
      dialog.rigAddressEdit()->setText(address);
      QVERIFY2(!choose->isEnabled(), qPrintable(address));
    }
    // A good address goes back in first, so that the device alone can be the reason for the
    // refusal. Text starting with a dash could be read as an option on a command line.
    dialog.rigAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    dialog.rigDeviceBox()->setEditText(QStringLiteral("-o/etc/passwd"));  // never an option of rigctld
    QVERIFY(!choose->isEnabled());

    // Starting rigctld with no address takes the usual one; without starting it, no address is
    // no rig and may be chosen.
    dialog.rigDeviceBox()->setEditText(QStringLiteral("/dev/ttyUSB1"));
    dialog.startRigctldBox()->setChecked(false);
    dialog.rigAddressEdit()->clear();
    QVERIFY(choose->isEnabled());
    dialog.startRigctldBox()->setChecked(true);
    QCOMPARE(dialog.rigAddressText(), QStringLiteral("127.0.0.1:4532"));
    QVERIFY(choose->isEnabled());
  }

  void thePortIsRememberedInItsOwnFileAndTheCommandLineWinsForOneRun() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    {
      // The inner block destroys this object before the next one is built on the same file.
      Preferences preferences(file);
      QCOMPARE(preferences.port(), std::nullopt);
      // Nothing remembered: the first parallel port there is, else the operator is asked.
      const std::vector<PortChoice> parallel = {{PortChoice::Kind::Parallel, "/dev/parport1", "LPT2"}};
      // Shows the lower end of the precedence: a port from the command line, then the remembered
      // one, then the first parallel port, then none.
      QCOMPARE(didada::StartupPort(std::nullopt, preferences, parallel),
               didada::LinePortOnly(didada::LinePortKind::Parallel, "/dev/parport1"));
      QCOMPARE(didada::StartupPort(std::nullopt, preferences, {}), std::nullopt);
      preferences.setPort("serial:/dev/ttyUSB0,ptt=rts");
    }
    Preferences again(file);
    QCOMPARE(again.port(), std::optional<std::string>("serial:/dev/ttyUSB0,ptt=rts"));
    QCOMPARE(didada::FormatPortSpec(*didada::StartupPort(std::nullopt, again, {})),
             std::string("serial:/dev/ttyUSB0,ptt=rts"));
    QCOMPARE(didada::StartupPort(didada::LinePortOnly(didada::LinePortKind::Loopback), again, {}),
             didada::LinePortOnly(didada::LinePortKind::Loopback));
    // The loopback given for one run must not have been stored in place of the remembered port.
    QCOMPARE(again.port(), std::optional<std::string>("serial:/dev/ttyUSB0,ptt=rts"));

    // The station's own preferences live in the configuration folder, apart from its data.
    QVERIFY2(Preferences().fileName().endsWith(QStringLiteral("/didada/didada.conf")),
             qPrintable(Preferences().fileName()));
  }

  void theRigIsRememberedBesideThePortAndTheCommandLineWinsForOneRun() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("didada.conf"));
    const didada::RigAddress commandLine{"shack-pi.local", "4533"};
    {
      Preferences preferences(file);
      // The result has two layers: the outer one holds either an answer or an error, the inner one
      // an address or nothing. An outer value with nothing inside means "read well, no rig", which
      // differs from the error checked further down.
      QCOMPARE(*preferences.rigAddress(), std::nullopt);  // no rig: nothing changes
      QCOMPARE(*didada::StartupRig(std::nullopt, preferences), std::nullopt);
      QCOMPARE(preferences.rigctld(), std::nullopt);
      QVERIFY(preferences.setRigAddressText("127.0.0.1:4540"));
    }
    Preferences again(file);
    const std::optional<didada::RigAddress> remembered = *didada::StartupRig(std::nullopt, again);
    QVERIFY(remembered);
    QCOMPARE(remembered->host, std::string("127.0.0.1"));
    QCOMPARE(remembered->port, std::string("4540"));
    QCOMPARE((*didada::StartupRig(commandLine, again))->host, std::string("shack-pi.local"));

    // A preference that does not parse gives no rig, and says why.
    QVERIFY(again.setRigAddressText("[::1"));
    const auto unreadable = didada::StartupRig(std::nullopt, again);
    QVERIFY(!unreadable);
    QVERIFY(!unreadable.error().text.empty());

    // Writes the keys directly instead of through Preferences, which pins their names and types in
    // the file. Renaming one in Preferences alone would lose what operators have already stored,
    // and fails here.
    QSettings raw(file, QSettings::IniFormat);
    raw.setValue(QStringLiteral("rig/startRigctld"), true);
    raw.setValue(QStringLiteral("rig/model"), 3073);
    raw.setValue(QStringLiteral("rig/device"), QStringLiteral("/dev/ttyUSB0"));
    raw.setValue(QStringLiteral("rig/baud"), 19200);
    raw.sync();
    const std::optional<didada::RigctldOptions> rigctld = Preferences(file).rigctld();
    QVERIFY(rigctld);
    QCOMPARE(rigctld->model, 3073);
    QCOMPARE(rigctld->device, std::string("/dev/ttyUSB0"));
    QCOMPARE(rigctld->baud, 19200);

    // Not starting it any more keeps the model and device for the dialog.
    QVERIFY(Preferences(file).setRigctld(*rigctld, false));
    QCOMPARE(Preferences(file).rigctld(), std::nullopt);
    QCOMPARE(Preferences(file).rigctldSettings().model, 3073);
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(PortDialogTest)
#include "port_dialog_test.moc"
