// A real logger keys through the station: Tlf, configured for a network keyer on the station's
// port, runs in a terminal multiplexer; its F1 message must be keyed on the loopback port with
// the speed Tlf set, unit for unit, and land in the journal (its recovery file, as the program
// is ended by a signal).
#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "text/cp1251.hpp"
#include "transmit/speed.hpp"
#include "transmit/transmit_code_table.hpp"
#include "transmit/wpm.hpp"

namespace didada {
namespace {

constexpr const char* kCall = "UA3ABC";
constexpr int kTlfWpm = 30;  // Tlf's own default speed, which it sends at its start

// The CQ message F1 sends in the general contest of Tlf's rules, the call in place of '%'.
std::string TlfCqMessage(const QString& rules) {
  std::ifstream in(rules.toStdString());
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("F1=")) continue;
    std::string message;
    for (const char c : line.substr(3)) message += c == '%' ? std::string(kCall) : std::string(1, c);
    return message;
  }
  return {};
}

// A UDP port nobody uses now.
std::uint16_t FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The key log as runs of one state: (key down, microseconds), the open last run left out.
std::vector<std::pair<bool, long long>> KeyRuns(const QString& file) {
  std::ifstream in(file.toStdString());
  std::vector<std::pair<bool, long long>> runs;
  long long start = 0;
  int state = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    long long micros = 0;
    int key = 0;
    fields >> micros >> key;
    if (key == state) continue;
    if (state >= 0) runs.emplace_back(state == 1, micros - start);
    state = key;
    start = micros;
  }
  return runs;
}

// The same runs counted in units, as a KeyPattern without its trailing gap.
std::string InUnits(const std::vector<std::pair<bool, long long>>& runs, double unitUs) {
  std::string pattern;
  for (const auto& [down, micros] : runs)
    pattern +=
        std::string(static_cast<std::size_t>(std::llround(static_cast<double>(micros) / unitUs)), down ? '1' : '0');
  return pattern;
}

class NetKeyerEndToEnd : public QObject {
  Q_OBJECT

 private:
  QString tmux_;
  QString socketName_ = QStringLiteral("didada-test-%1").arg(QCoreApplication::applicationPid());

  QString Tmux(const QStringList& arguments) {
    QProcess process;
    process.start(
        tmux_,
        QStringList{QStringLiteral("-L"), socketName_, QStringLiteral("-f"), QStringLiteral("/dev/null")} + arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  bool WaitForScreen(const QString& text) {
    return QTest::qWaitFor(
        [&] {
          return Tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"),
                       QStringLiteral("tlf")})
              .contains(text);
        },
        20000);
  }

 private slots:
  void tlfKeysItsMessageThroughTheStation() {
    const QString tlf = QStandardPaths::findExecutable(QStringLiteral("tlf"));
    tmux_ = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    if (tlf.isEmpty() || tmux_.isEmpty())
      QSKIP("needs tlf and tmux (Debian packages tlf and tmux, installed by scripts/deps)");

    const std::string message = TlfCqMessage(QStringLiteral("/usr/share/tlf/rules/qso"));
    if (message.empty()) QSKIP("Tlf's rules for its general contest (rules/qso) have no F1 message");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::uint16_t port = FreeUdpPort();
    const QString log = folder.filePath(QStringLiteral("keys.log"));
    const QString data = folder.filePath(QStringLiteral("data"));
    {
      std::ofstream config(folder.filePath(QStringLiteral("logcfg.dat")).toStdString());
      config << "CALL=" << kCall
             << "\nCONTEST=qso\nLOGFILE=tlf.log\nNETKEYER\nNETKEYERHOST=127.0.0.1\nNETKEYERPORT=" << port << "\n";
    }

    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    station.setProcessEnvironment(environment);
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.start(
        QStringLiteral(DIDADA_PROGRAM),
        {QStringLiteral("--port"), QStringLiteral("loopback"), QStringLiteral("--key-log"), log,
         QStringLiteral("--data-dir"), data, QStringLiteral("--net-keyer"), QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(station.waitForStarted());
    // The start-up letter first (1.3 s), so that the logger's text is the last thing keyed.
    QVERIFY(QTest::qWaitFor([&] { return KeyRuns(log).size() >= 2; }, 15000));

    Tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("tlf"),
          QStringLiteral("-x"), QStringLiteral("100"), QStringLiteral("-y"), QStringLiteral("30"), QStringLiteral("-c"),
          folder.path(), QStringLiteral("-e"), QStringLiteral("HOME=") + folder.path(),
          tlf + QStringLiteral(" -n -r -f ") + folder.filePath(QStringLiteral("logcfg.dat"))});
    const bool started = WaitForScreen(QStringLiteral("Press any key"));
    if (started) {
      Tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("tlf"), QStringLiteral("Space")});
      WaitForScreen(QStringLiteral("== qso =="));
    }

    const std::string expected = MakeKeyPattern(message);
    std::size_t downs = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) downs += expected[i] == '1' && (i == 0 || expected[i - 1] == '0');
    // Runs closed before the message: the start-up letter's, then the silence the message ends.
    const std::size_t before = started ? KeyRuns(log).size() + 1 : 0;
    if (started) Tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("tlf"), QStringLiteral("F1")});
    const auto messageRuns = [&] {
      std::vector<std::pair<bool, long long>> runs = KeyRuns(log);
      if (runs.size() < before + 2 * downs - 1) return std::vector<std::pair<bool, long long>>{};
      return std::vector<std::pair<bool, long long>>(
          runs.begin() + static_cast<std::ptrdiff_t>(before),
          runs.begin() + static_cast<std::ptrdiff_t>(before + 2 * downs - 1));
    };
    const bool keyed = started && QTest::qWaitFor([&] { return !messageRuns().empty(); }, 30000);
    Tmux({QStringLiteral("kill-server")});
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    QVERIFY(station.waitForFinished(10000));
    QVERIFY2(started, "Tlf did not start in the terminal");
    QVERIFY2(keyed, "the station did not key Tlf's message");

    const double unitUs = 5e6 / static_cast<double>(TxSpeedFor(SpeedIndexForWpm(kTlfWpm)));
    const std::string trimmed = expected.substr(0, expected.find_last_of('1') + 1);
    QCOMPARE(QString::fromStdString(InUnits(messageRuns(), unitUs)), QString::fromStdString(trimmed));

    std::ifstream recovery((data + QStringLiteral("/") + QString::fromUtf8("ЖУРНАЛ.txt.recovery")).toStdString(),
                           std::ios::binary);
    std::stringstream entries;
    entries << recovery.rdbuf();
    QVERIFY2(entries.str().find(message) != std::string::npos, entries.str().c_str());
  }
};

}  // namespace
}  // namespace didada

QTEST_MAIN(didada::NetKeyerEndToEnd)
#include "netkeyer_e2e_test.moc"
