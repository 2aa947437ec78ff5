// didada: the station program.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/build_info.hpp"
#include "app/command_line.hpp"
#include "app/station.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const didada::CommandLine line = didada::ParseCommandLine(args);
  if (line.showHelp) {
    std::fputs(didada::CommandLineUsage(), stdout);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("didada");
  QApplication::setWindowIcon(didada::StationIcon());

  if (line.showBuildInfo) {
    QMessageBox::information(nullptr, QStringLiteral("didada"), didada::BuildInfoText());
    return 0;
  }

  didada::StationOptions options;
  options.port = line.port;
  options.keyLog = line.keyLog;
  options.dataDir = line.dataDir ? std::filesystem::path(*line.dataDir) : DefaultDataFolder();

  didada::Station station(std::move(options));
  station.Start();
  return QApplication::exec();
}
