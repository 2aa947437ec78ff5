// The station on a WinKeyer (the emulator on a pty): what the operator types and what a logger
// sends reach the keyer's buffer, Stop clears it, the keyer's paddle lands in the journal and
// its speed pot moves the speed control.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/station.hpp"
#include "port/winkeyer_emulator.hpp"
#include "port/winkeyer_port.hpp"
#include "transmit/wpm.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/typing_line.hpp"

namespace didada {

class StationWinKeyerTest : public QObject {
  Q_OBJECT

 private slots:
  void theStationKeysThroughTheWinKeyerAndHearsItsPaddle() {
    testing::WinKeyerEmulator keyer;
    QTemporaryDir folder;
    // A UDP port for the loggers' server that nothing else holds.
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);

    QStringList errors;
    StationOptions options;
    options.port = LinePortOnly(LinePortKind::WinKeyer, keyer.Device());
    options.dataDir = folder.path().toStdString();
    options.preferencesFile = folder.filePath(QStringLiteral("didada.conf")).toStdString();
    options.netKeyer = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    Station station(std::move(options), [&errors](const QString&, const QString& text) { errors << text; });
    station.Start();
    MainWindow& w = station.mainWindow();

    // The start-up letter Э, which no single letter spells.
    QVERIFY2(QTest::qWaitFor([&] { return keyer.Now().keyed == "[EL]"; }, 10000), keyer.Now().keyed.c_str());
    QVERIFY(errors.isEmpty());

    w.typingLine()->setText(QStringLiteral("cq"));
    QTest::keyClick(w.typingLine(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return keyer.Now().keyed == "[EL]CQ"; }, 5000));

    const int client = socket(AF_INET, SOCK_DGRAM, 0);
    QCOMPARE(sendto(client, "tu*", 3, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 3);
    close(client);
    QVERIFY2(QTest::qWaitFor([&] { return keyer.Now().keyed == "[EL]CQTU[AR]"; }, 5000), keyer.Now().keyed.c_str());

    keyer.Paddle("UA3ABC ");
    const auto journaled = [&station](const QString& text) {
      for (std::size_t i = 0; i < station.journal().size(); ++i) {
        if (FromCp1251(station.journal().line(i)).startsWith(text + QStringLiteral("  "))) return true;
      }
      return false;
    };
    QVERIFY(QTest::qWaitFor([&] { return journaled(QStringLiteral("UA3ABC")); }, 5000));
    QVERIFY(journaled(QStringLiteral("TU*")));  // the logger's text, journaled as sent

    keyer.Pot(15);
    const int index = SpeedIndexForWpm(WinKeyerPortPotWpm(15));
    QVERIFY(QTest::qWaitFor([&] { return w.speedControl()->value() == index; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return keyer.Now().wpm == WpmForSpeedIndex(index); }, 5000));
    QVERIFY(errors.isEmpty());
  }

 private:
  static int WinKeyerPortPotWpm(int position) { return WinKeyerPort::kPotMinWpm + position; }
};

}  // namespace didada

QTEST_MAIN(didada::StationWinKeyerTest)
#include "station_winkeyer_test.moc"
