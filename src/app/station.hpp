#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "app/function_key_tracker.hpp"
#include "app/keyboard_paddle.hpp"
#include "port/port_spec.hpp"
#include "rig/rig_client.hpp"
#include "rig/rigctld_process.hpp"
#include "station/station_core.hpp"
#include "station/station_port_controls.hpp"
#include "station/station_runtime.hpp"
#include "station/station_schedule.hpp"
#include "station/station_view.hpp"

namespace didada {

class NetKeyerLink;
class OwnTimingKeyerLink;
class Preferences;

class MainWindow;
class PortDialog;
class QsoDesk;
class SettingsDialog;

struct StationOptions {
  // The port to open; none: the first start, without a port remembered or found — the
  // station runs on no port and opens "Порт" for the operator to choose one.
  std::optional<PortSpec> port = PortSpec{};
  std::filesystem::path keyLog;
  std::filesystem::path dataDir;
  // The rigctld the frequency "Авто" box reads; none: the pulse count, as without a rig.
  std::optional<RigAddress> rig;
  // Started for the operator before the client connects, on the rig address's port.
  std::optional<RigctldOptions> rigctld;
  // How a paddle keys for this run; none: the mode in the preferences.
  std::optional<PaddleMode> keyerMode;
  // The loggers' keying server: "off" or [HOST:]PORT, and the senders a server on another
  // address than loopback takes. Off unless asked for, so that stations in tests share no port.
  std::string netKeyer = "off";
  std::string netKeyerAllowed;
  // Where "Порт" remembers its choice; empty: the platform's preferences file.
  std::filesystem::path preferencesFile;
  // The QSO log's clock, seconds since 1970 UTC; empty: the system clock. For tests.
  std::function<std::int64_t()> utcNow;
};

// The Qt shell of the station: the two windows, the timers, the worker thread and the wiring
// between them and StationCore, which holds every rule. Lives in the GUI thread; the worker
// runs StationLoop and wakes this thread through the core's eventfd, never through Qt.
class Station : public QObject {
 public:
  using MessageBox = std::function<void(const QString& caption, const QString& text)>;

  explicit Station(StationOptions options, MessageBox showError = {});
  ~Station() override;

  // Start-up steps 2..4: opens the port (reporting a failure once), shows the main window and
  // starts every timer; the timers count from this call.
  void Start();

  MainWindow& mainWindow() { return *mainWindow_; }
  SettingsDialog& settingsDialog() { return *settingsDialog_; }
  QsoDesk& qsoDesk() { return *qsoDesk_; }
  StationSettings& settings() { return core_.settings(); }
  const Journal& journal() const { return core_.journal(); }
  LanguageMode languageMode() const { return core_.languageMode(); }
  bool loopRunning() const { return runtime_.Running(); }
  const StationRuntime& runtime() const { return runtime_; }
  // The rig client, or nullptr when no rig is configured.
  const RigClient* rig() const { return rig_.get(); }
  // The open "Порт" dialog, or nullptr.
  PortDialog* portDialog() const;

  // "ВЫХОД": with unsaved journal entries the operator is asked first (Отмена or a failed save
  // stays); then the settings are saved and the program ends.
  void Exit();
  // A quit that must not ask (SIGTERM, SIGINT, SIGHUP): the close that follows goes through,
  // the settings are not saved, the recovery file keeps the unsaved entries.
  void LeaveWithoutAsking() { exiting_ = true; }
  // The event loop is ending, by any way: a received text still in the receive line goes to
  // the journal (and so into the recovery file).
  void OnAboutToQuit() { core_.FlushReceiveLine(); }

  // The operator's answers; empty: a question box. For tests.
  std::function<SaveAnswer()> askSaveJournal;
  std::function<bool(std::size_t entries)> askPutBackJournal;

  // Observers for tests and tools: called after each start-up action has run.
  std::function<void(const char* action)> onStartupAction;

 private:
  // Shows the core's texts in the windows.
  class View final : public StationView {
   public:
    explicit View(Station& station) : station_(station) {}
    void ShowJournalLine(const std::string& line) override;
    void ShowJournal(const std::vector<std::string>& lines) override;
    void ShowReceiveLine(const std::string& text) override;
    void ShowSignalLine(const std::string& text) override;
    void ShowTxSpeed(std::int64_t charactersPerMinute) override;
    void ShowReceivedSpeed(std::int64_t charactersPerMinute) override;
    void ShowLanguage(LanguageMode mode) override;
    void ShowClock(const std::string& greenwich, const std::string& local) override;
    void ShowGreenwichAdvice(const std::string& text) override;
    void ShowKeyCaption(int n, const std::string& caption) override;
    void AppendTypingText(const std::string& text) override;
    void ShowError(const std::string& text) override;
    SaveAnswer AskSaveJournal() override;
    bool AskPutBackJournal(std::size_t entries) override;

   private:
    Station& station_;
  };

  void BuildWindows();
  void ConnectControls();
  void StartTimers();
  void RunAction(StationAction action);
  void OnWake();
  // The held-back drain or repaint is due: the wake is watched again, and looked at now.
  void OnFrameTimer();
  void ScheduleLines(std::optional<std::int64_t> waitNs);
  void ShowError(const QString& text);
  // Starts the rig of options_ (rigctld first, if asked for) and points the frequency at it;
  // a rig already running is stopped first.
  void StartRig();
  // The loggers' server; one that cannot open is said once and the station runs on.
  void StartNetKeyer();
  // A port that keys with its own timing (a WinKeyer) gets the station's texts and reports back.
  void StartOwnTimingKeyer();
  // The keyer preferences as a keyer with its own timing takes them.
  static OwnTimingShape OwnTimingShapeFor(const PaddleSettings& paddle, double weight, double overallWpm);
  // At the gate: the rig's state as the frequency's tooltip, only when it has changed.
  void ShowRigStatus();
  void TickClocks();
  void FollowRigFrequency();
  void OpenPortDialog();
  // "Выбрать" in "Порт": the choice is remembered and takes effect at once.
  void ApplyPortChoice(const std::string& value, double pitchHz, const RigChoice& rig);
  // The tone detector's options as the preferences set them.
  static ToneDetectorOptions DetectorOptions(const Preferences& preferences);
  // The preferences file of this run: the one the options name, else the user's.
  Preferences OpenPreferences() const;
  // The paddle, the shape of the signs and the speed control's steps, from the preferences and
  // the command line; an unknown mode is told on the terminal.
  void ApplyKeyerPreferences(const Preferences& preferences);
  // The close box (or ВЫХОД's close): false keeps the window open.
  bool MayClose();
  bool ConfirmLeave();
  void CheckSafety();

  StationOptions options_;
  MessageBox showError_;

  // The rig, GUI thread: rigctld before the client, so that the client stops first; both
  // outlive the core, which reads the client through rigSource_.
  RigctldProcess rigctld_;
  std::unique_ptr<RigClient> rig_;
  std::unique_ptr<RigFrequencySource> rigSource_;
  std::optional<std::uint64_t> shownRigSequence_;
  // Owned by the main window (its parent), deleted when closed.
  QPointer<PortDialog> portDialog_;

  View view_{*this};
  StationCore core_;
  // The port, the loop and the worker on it; the core outlives it.
  StationRuntime runtime_{core_};
  // What "Порт" asks of the station; outlives the dialog, which the main window owns.
  StationPortControls portControls_;

  // Windows.
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<SettingsDialog> settingsDialog_;
  // The QSO log's window and its wiring (app/qso_desk.cpp).
  std::unique_ptr<QsoDesk> qsoDesk_;
  FunctionKeyTracker functionKeyTracker_;
  // Left and right Ctrl as a paddle, when the preferences ask for it.
  std::unique_ptr<KeyboardPaddle> keyboardPaddle_;
  // Uses the core, the sidetone and the speed control: declared after them.
  std::unique_ptr<NetKeyerLink> netKeyer_;
  std::unique_ptr<OwnTimingKeyerLink> ownTimingKeyer_;
  OwnTimingShape ownTimingShape_;  // from the keyer preferences, handed to every such keyer

  // GUI thread: the worker's wake, the held-back repaint of the receive and signal lines, the
  // table's timers.
  QSocketNotifier wakeNotifier_;
  QTimer linesTimer_;
  std::vector<std::unique_ptr<QTimer>> timers_;
  bool exiting_ = false;
  bool asking_ = false;  // the journal question of ВЫХОД or the close box is open
};

}  // namespace didada
