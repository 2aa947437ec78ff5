// didada: the station program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>

#include "app/build_info.hpp"
#include "app/preferences.hpp"
#include "app/station.hpp"
#include "files/data_files.hpp"
#include "files/data_folder_lock.hpp"
#include "files/interrupted_saves.hpp"
#include "loop/real_time.hpp"
#include "port/port_list.hpp"
#include "safety/fatal_signals.hpp"
#include "safety/quit_signals.hpp"
#include "station/command_line.hpp"
#include "text/cp1251.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"

namespace {

std::filesystem::path DefaultDataFolder() {
#ifdef _WIN32
  return std::filesystem::path(L"C:\\\u0414\u0438\u0434\u0430\u0434\u0430\\");
#else
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return std::filesystem::path(folder.toStdString());
#endif
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// With a platform named outright (offscreen for tests, a remote desktop's own) Qt decides.
bool DesktopNamed() { return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

// Whether a line on the terminal reaches the operator. Without one (started from the desktop)
// a message is shown in a box as well, unless the screen is one nobody sees, where the box would
// only wait for a click.
bool TerminalAround() {
  if (::isatty(STDIN_FILENO) != 0 || ::isatty(STDOUT_FILENO) != 0 || ::isatty(STDERR_FILENO) != 0) return true;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform != nullptr && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal");
}

constexpr const char* kNoDesktop =
    "didada: the station needs a graphical desktop, and there is none (DISPLAY and WAYLAND_DISPLAY are unset)\n";

// Qt's messages while QApplication is made: kept back, and dropped for one clear line when
// the desktop named cannot be reached (Qt would end in a fatal message about reinstalling).
bool makingApplication = false;
QStringList heldMessages;

void HoldStartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!makingApplication) {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    return;
  }
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "didada: the graphical desktop cannot be reached (DISPLAY=%s, WAYLAND_DISPLAY=%s)\n",
                 display ? display : "", std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "");
    std::_Exit(2);
  }
  heldMessages << qFormatLogMessage(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const didada::CommandLine line = didada::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "didada: %s\nTry 'didada --help'.\n", line.error.c_str());
    return 2;
  }
  if (line.showHelp) {
    std::fputs(didada::CommandLineUsage(), stdout);
    return 0;
  }
  if (line.showVersion) {
    std::printf("didada %s\n", DIDADA_VERSION);
    return 0;
  }
  if (line.showBuildInfo) {
    const QString info = didada::BuildInfoText();
    std::printf("%s\n", qPrintable(info));
    std::fflush(stdout);
    // Started from the desktop, with no terminal to print on: the box as well.
    if (TerminalAround() || !DesktopNamed()) return 0;
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("didada"), info);
    return 0;
  }
  if (!DesktopNamed()) {
    std::fputs(kNoDesktop, stderr);
    return 2;
  }

  didada::InstallFatalSignalRelease();
  // Before QApplication starts any thread of its own.
  didada::QuitSignals quitSignals;

  makingApplication = true;
  qInstallMessageHandler(&HoldStartupMessages);
  QApplication app(argc, argv);
  makingApplication = false;
  qInstallMessageHandler(nullptr);
  for (const QString& message : std::as_const(heldMessages)) std::fprintf(stderr, "%s\n", qPrintable(message));
  heldMessages.clear();

  QApplication::setApplicationName("didada");
  QApplication::setWindowIcon(didada::StationIcon());

  // SIGTERM, SIGINT and SIGHUP end the event loop as the close box does: the station's
  // destructor then stops the worker, the port writes key-up and the key log is written out.
  // The settings are not saved.
  // They never ask about the journal: the recovery file keeps its unsaved entries.
  didada::Station* running = nullptr;
  bool quitting = false;
  std::unique_ptr<QSocketNotifier> quitNotifier;
  if (quitSignals.ok()) {
    quitNotifier = std::make_unique<QSocketNotifier>(quitSignals.descriptor(), QSocketNotifier::Read);
    QObject::connect(quitNotifier.get(), &QSocketNotifier::activated, &app, [&quitSignals, &running, &quitting] {
      quitSignals.TakeSignal();
      quitting = true;
      if (running != nullptr) running->LeaveWithoutAsking();
      // exit, not quit: it also ends the loop of a modal box (a start-up error, a question),
      // and it works before the main loop has started, where quit does nothing.
      QCoreApplication::exit(0);
    });
  } else {
    std::fputs("didada: SIGTERM, SIGINT and SIGHUP cannot be caught; they end the station at once\n", stderr);
  }

  didada::StationOptions options;
  const didada::Preferences preferences;
  options.port = didada::StartupPort(line.port, preferences, didada::ListPorts());
  if (auto rig = didada::StartupRig(line.rig, preferences)) {
    options.rig = *rig;
  } else {
    std::fprintf(stderr, "didada: rig/address in %s: %s\n", qPrintable(preferences.fileName()),
                 didada::Cp1251ToUtf8(rig.error().text).c_str());
  }
  // The rigctld of the preferences serves the rig of the preferences; --rig names another.
  if (!line.rig) {
    options.rigctld = preferences.rigctld();
    if (options.rigctld && !options.rig) options.rig = didada::RigAddress{};
    // The rigctld started here listens on 127.0.0.1 only: it cannot be a rig on another host.
    const std::string& host = options.rigctld ? options.rig->host : std::string();
    if (options.rigctld && host != "127.0.0.1" && host != "localhost") {
      std::fprintf(stderr, "didada: rig/startRigctld is ignored: the rig is at %s, rigctld would listen on 127.0.0.1\n",
                   didada::Cp1251ToUtf8(host).c_str());
      options.rigctld.reset();
    }
  }
  options.netKeyer = line.netKeyer ? *line.netKeyer : preferences.netKeyer();
  options.netKeyerAllowed = preferences.netKeyerAllowed();
  options.keyLog = line.keyLog;
  options.keyerMode = line.keyerMode;
  options.dataDir = line.dataDir ? std::filesystem::path(*line.dataDir) : DefaultDataFolder();

  // One station per data folder; the lock lives until the program ends.
  auto folderLock = didada::DataFolderLock::Take(options.dataDir);
  if (!folderLock) {
    std::fprintf(stderr, "didada: %s\n", folderLock.error().message.c_str());
    if (folderLock.error().errorNumber == EADDRINUSE) {
      if (!TerminalAround()) {
        QMessageBox::critical(nullptr, QStringLiteral("didada"), QString::fromStdString(folderLock.error().message));
      }
      return 2;
    }
  }

  // What a save cut short (kill -9, power loss) left behind in earlier runs.
  didada::RemoveInterruptedSaves(didada::SettingsFilePath(options.dataDir));
  didada::RemoveInterruptedSaves(didada::JournalFilePath(options.dataDir));

  // Which scheduling the worker will get, said once: without real-time priority a busy core can
  // delay single passes (README, "Timing").
  std::fprintf(stderr, "didada: %s\n", didada::SchedulingLine(didada::ProbeWorkerScheduling()).c_str());

  didada::Station station(std::move(options));
  running = &station;
  // Every way out through the event loop hands the unfinished received text to the journal.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &station, &didada::Station::OnAboutToQuit);
  station.Start();
  // A quit signal that came while a start-up box was open: the station's destructor writes
  // the key up and the program ends without ever entering its main loop.
  if (quitting) {
    station.OnAboutToQuit();
    return 0;
  }
  return QApplication::exec();
}
