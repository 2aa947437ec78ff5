#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "app/station.hpp"
#include "journal/journal.hpp"
#include "port/port_spec.hpp"
#include "ui/qt_text.hpp"

namespace didada::testing {

// A station on a chosen port with a temporary data folder; error boxes are recorded, not shown.
struct StationFixture {
  explicit StationFixture(std::string port = "loopback", std::filesystem::path dataDir = {}) {
    StationOptions options;
    auto chosen = ParsePortSpec(port);
    if (chosen) options.port = std::move(*chosen);
    options.dataDir = dataDir.empty() ? std::filesystem::path(folder.path().toStdString()) : dataDir;
    station = std::make_unique<Station>(
        std::move(options), [this](const QString& caption, const QString& text) { errors << caption + ": " + text; });
    station->onStartupAction = [this](const char* action) { actions << QString::fromLatin1(action); };
  }

  // Starts the station and waits until the journal file has been looked at (2600 ms).
  bool StartAndSettle(int timeoutMs = 10000) { return StartAndWaitFor("journal", timeoutMs); }

  // Starts the station and waits until its start-up action `action` has run.
  bool StartAndWaitFor(const char* action, int timeoutMs = 10000) {
    station->Start();
    return QTest::qWaitFor([&] { return actions.contains(QString::fromLatin1(action)); }, timeoutMs);
  }

  QStringList JournalLines() const {
    QStringList lines;
    const Journal& journal = station->journal();
    for (std::size_t i = 0; i < journal.size(); ++i) lines << FromCp1251(journal.line(i));
    return lines;
  }

  QTemporaryDir folder;
  QStringList errors;
  QStringList actions;
  std::unique_ptr<Station> station;
};

}  // namespace didada::testing
