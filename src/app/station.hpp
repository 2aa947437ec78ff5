#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QTimer>

#include "app/function_key_tracker.hpp"
#include "journal/journal.hpp"
#include "loop/event_queue.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "loop/wake_flag.hpp"
#include "port/open_port.hpp"
#include "receive/receive_event.hpp"
#include "receive/receive_line.hpp"
#include "receive/receiver.hpp"
#include "settings/station_settings.hpp"
#include "settings/working_frequency.hpp"
#include "text/language_mode.hpp"
#include "transmit/function_keys.hpp"
#include "transmit/keyer.hpp"
#include "transmit/keyer_control.hpp"
#include "transmit/signal_line.hpp"

namespace didada {

class MainWindow;
class SettingsDialog;

struct StationOptions {
  std::string port = "/dev/parport0";
  std::filesystem::path keyLog;
  std::filesystem::path dataDir;
};

// The station: owns every block, the two windows, the window timers and the worker thread,
// and wires them together. Lives in the GUI thread; the worker runs StationLoop and hands
// the receiver's events and the keyer's progress over without ever waiting for this thread.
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
  StationSettings& settings() { return settings_; }
  const Journal& journal() const { return journal_; }
  LanguageMode languageMode() const { return languageMode_.load(std::memory_order_relaxed); }
  bool loopRunning() const { return worker_.Running(); }

  // The send path: MakeKeyPattern → the keyer, then DetectRussianLetters → the journal. The
  // text is Windows-1251 and already upper-cased.
  void SendText(const std::string& text);
  // Every text on its way to the journal: journaled first, then checked for the letters that
  // switch to Russian.
  void DetectRussianLetters(const std::string& text);
  void AppendJournalEntry(const std::string& text);
  void OpenJournal();
  void SaveJournal();
  void ClearJournal();
  // "ВЫХОД": save the settings, then end the program.
  void Exit();

  // Observers for tests and tools: called after each start-up action has run.
  std::function<void(const char* action)> onStartupAction;

 private:
  using Loop = StationLoop<Receiver, Keyer, FrequencyCounter>;

  class Sink final : public ReceiveSink {
   public:
    explicit Sink(Station& station) : station_(station) {}
    void OnReceiveEvent(ReceiveEvent event) override;  // worker thread

   private:
    Station& station_;
  };

  void BuildWindows();
  void ConnectControls();
  void StartTimers();
  void Report(const char* action);

  // Timer actions, GUI thread.
  void LoadSettings();
  void StartLoop();
  void InitialiseModes();
  void CloseSecondGate();
  void StartupText();
  void PollFunctionKeys();
  void ClockTick();

  void DrainReceiveEvents();
  void RefreshSignalLine();
  void OnReceiveLineEdited(const QString& text);
  void WriteReceiveLine();
  void ReceiveWord();
  void AppendStoredText(int key);  // 1..12
  void SetLanguage(LanguageMode mode);
  void OnLanguageBoxClicked(bool checked);
  void ShowError(const QString& text);
  std::filesystem::path SettingsPath() const;
  std::filesystem::path JournalPath() const;

  StationOptions options_;
  MessageBox showError_;

  // Core blocks.
  StationSettings settings_;
  Journal journal_;
  WorkingFrequency workingFrequency_;
  FrequencyCounter frequencyCounter_;
  PassCounter passCounter_;
  Keyer keyer_;
  KeyerControl keyerControl_{keyer_};
  SignalLineModel signalLineModel_;
  ReceiveLine receiveLine_;
  FunctionKeyPoller functionKeys_;
  EventQueue<ReceiveEvent> receiveEvents_;
  Sink sink_{*this};
  Receiver receiver_{sink_};
  std::unique_ptr<Port> port_;
  std::unique_ptr<Loop> loop_;
  WakeFlag receiveWake_;
  WakeFlag signalWake_;

  // Read by the receive path at each word gap; written when the boxes are ticked.
  std::atomic<bool> qCodeOn_{false};
  std::atomic<bool> abbreviationsOn_{false};
  std::atomic<LanguageMode> languageMode_{LanguageMode::Russian};
  QString lastReceiveLineText_;

  // Windows.
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<SettingsDialog> settingsDialog_;
  FunctionKeyTracker functionKeyTracker_;

  // Window timers (GUI thread).
  QTimer modeTimer_;
  QTimer gateTimer_;
  QTimer startupTextTimer_;
  QTimer functionKeyTimer_;
  QTimer clockTimer_;
  int modeFirings_ = 0;
  int startupTextFirings_ = 0;
  bool exiting_ = false;

  // Last member: stopped and joined first on destruction, before the blocks it uses go.
  StationWorker worker_;
};

}  // namespace didada
