#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "log/call_sign.hpp"
#include "log/qso_log.hpp"

class QShortcut;

namespace didada {

class MainWindow;
class Preferences;
class QsoPanel;
class RigClient;
class StationCore;

// The QSO log at the station: the log file, its window and what joins them to the station —
// the window opened with Ctrl+L from the main window (a shortcut moves none of its fixed
// controls), a double-click on a word of the receive line or the journal puts it in Call, the
// received text offers the likeliest call, the stored texts' macros filled from the contact in
// hand, and the contact's journal lines and frequency taken when it is logged. GUI thread only.
class QsoDesk : public QObject {
 public:
  struct Options {
    std::filesystem::path dataDir;
    // The preferences file; empty: the platform's.
    std::filesystem::path preferencesFile;
    // The rig client when one runs, else null; asked at each logging.
    std::function<const RigClient*()> rig;
    // Seconds since 1970 UTC; the system clock unless a test sets another.
    std::function<std::int64_t()> utcNow;
  };

  QsoDesk(StationCore& core, MainWindow& mainWindow, Options options);
  ~QsoDesk() override;

  // The typed text (Windows-1251) with the stored texts' macros filled in; without "{" it is
  // returned as it is.
  std::string ExpandTyped(const std::string& text);

  // Shows and raises the window.
  void OpenPanel();
  // "Записать": true when the contact is in the log.
  bool LogContact();

  QsoPanel& panel() { return *panel_; }
  // The log, opened (and the data folder made) when first needed; null when it could not be
  // opened (the panel says why).
  QsoLog* OpenLog();

 private:
  // The contact in hand began when its call was first typed.
  void OnCallEdited(const QString& call);
  void OnReceivedText(const std::string& text);
  void OnDoubleClick(const QString& word);
  void ShowRecent();
  std::string MyCall() const;
  std::int64_t Now() const;
  Preferences OpenPreferences() const;
  void RememberPreference(bool ok);

  StationCore& core_;
  MainWindow& mainWindow_;
  bool placed_ = false;  // the panel has been put beside the main window once
  Options options_;
  std::unique_ptr<QsoPanel> panel_;
  std::unique_ptr<QsoLog> log_;
  bool logRefused_ = false;
  QShortcut* shortcut_ = nullptr;  // owned by the main window
  CallSpotter spotter_;
  std::function<void(const std::string&)> previousReceived_;

  std::optional<std::int64_t> contactStart_;
  std::size_t journalMark_ = 0;             // the journal's size when the contact began
  std::optional<std::int64_t> serialSent_;  // set once {NR} was keyed for this contact
  bool cutNumbers_ = false;
};

}  // namespace didada
