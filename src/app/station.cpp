/*
 * Assembles the station: it builds the windows, wires their signals to the core, and runs the port
 * runtime, the rig client and the keyers beside it. The core reaches the screen through View,
 * which turns its Windows-1251 text into Qt strings. Start() opens the port and the rig before the
 * window is shown, then a table of timers drives the remaining start-up steps and the recurring
 * work. A wake descriptor brings the core's events to the GUI thread, and choosing another port
 * takes port and rig down and up again without a restart.
 */
#include "app/station.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "app/net_keyer_link.hpp"
#include "app/own_timing_keyer_link.hpp"
#include "app/preferences.hpp"
#include "app/qso_desk.hpp"
#include "audio/pitch_search.hpp"
#include "loop/loop_clock.hpp"
#include "port/port_list.hpp"
#include "rig/rig_status_text.hpp"
#include "settings/greenwich_check.hpp"
#include "settings/greenwich_clock.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"
#include "ui/main_window.hpp"
#include "ui/port_dialog.hpp"
#include "ui/qt_text.hpp"
#include "ui/settings_dialog.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// The captions are kept as Windows-1251 like the core's own text, so they pass through FromCp1251
// before Qt shows them.
constexpr std::string_view kErrorCaption = "Ошибка"_w;
constexpr std::string_view kJournalCaption = "Журнал"_w;
constexpr std::string_view kAskSaveJournal = "Журнал не сохранён. Сохранить?"_w;
// The question is cut in two because the number of entries goes between the halves.
constexpr std::string_view kLeftOverFound = "Найдены несохранённые записи журнала ("_w;
constexpr std::string_view kAskPutBack = "). Вернуть их в журнал?"_w;
constexpr std::string_view kYes = "Да"_w;
constexpr std::string_view kNo = "Нет"_w;
constexpr std::string_view kCancel = "Отмена"_w;
constexpr std::string_view kNetKeyerFailed = "Программы журнала не смогут передавать через станцию: "_w;

// Ends the program when the main window is closed, with the close box or by "ВЫХОД", even
// while the settings dialog is still open; a close the station refuses keeps the window.
class CloseWatcher : public QObject {
 public:
  CloseWatcher(QObject* parent, std::function<bool()> mayClose) : QObject(parent), mayClose_(std::move(mayClose)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      if (!mayClose_()) {
        // Ignoring the event keeps the window open, and returning true stops the event from
        // reaching the window's own close handling.
        event->ignore();
        return true;
      }
      // Queued, so the close event is dealt with first and the quit comes from the event loop
      // afterwards.
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> mayClose_;
};

void DefaultMessageBox(const QString& caption, const QString& text) {
  // Runs its own event loop until answered, so timers and other events go on being handled while
  // the caller waits.
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

// The path from the core to the window: the core hands over Windows-1251 bytes, and the conversion
// is done here so that the widgets deal in QString alone.
void Station::View::ShowJournalLine(const std::string& line) {
  station_.mainWindow_->prependJournalLine(FromCp1251(line));
}

void Station::View::ShowJournal(const std::vector<std::string>& lines) {
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) shown.push_back(FromCp1251(line));
  station_.mainWindow_->setJournalLines(shown);
}

void Station::View::ShowReceiveLine(const std::string& text) {
  station_.mainWindow_->setReceiveLineText(FromCp1251(text));
}

void Station::View::ShowSignalLine(const std::string& text) {
  station_.mainWindow_->setSignalLineText(FromCp1251(text));
}

void Station::View::ShowTxSpeed(std::int64_t charactersPerMinute) {
  station_.mainWindow_->setTxSpeed(charactersPerMinute);
}

void Station::View::ShowReceivedSpeed(std::int64_t charactersPerMinute) {
  station_.mainWindow_->setReceivedSpeed(charactersPerMinute);
}

void Station::View::ShowLanguage(LanguageMode mode) { station_.mainWindow_->setLanguage(mode); }

// Greenwich time goes to both windows, converted once; local time is shown in the settings dialog
// alone.
void Station::View::ShowClock(const std::string& greenwich, const std::string& local) {
  const QString greenwichText = FromCp1251(greenwich);
  station_.mainWindow_->setGreenwichText(greenwichText);
  station_.settingsDialog_->setClockTexts(greenwichText, FromCp1251(local));
}

void Station::View::ShowKeyCaption(int n, const std::string& caption) {
  station_.mainWindow_->setKeyCaption(n, FromCp1251(caption));
}

void Station::View::AppendTypingText(const std::string& text) {
  station_.mainWindow_->appendTypingText(FromCp1251(text));
}

void Station::View::ShowError(const std::string& text) { station_.ShowError(FromCp1251(text)); }

SaveAnswer Station::View::AskSaveJournal() {
  // A handler set from outside answers in place of the box, so the question can be settled without
  // a window.
  if (station_.askSaveJournal) return station_.askSaveJournal();
  QMessageBox box(QMessageBox::Question, FromCp1251(kJournalCaption), FromCp1251(kAskSaveJournal),
                  QMessageBox::NoButton, station_.mainWindow_.get());
  QPushButton* yes = box.addButton(FromCp1251(kYes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(FromCp1251(kNo), QMessageBox::NoRole);
  QPushButton* cancel = box.addButton(FromCp1251(kCancel), QMessageBox::RejectRole);
  // Enter saves and Escape cancels, so neither key pressed by habit discards the journal.
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel);
  box.exec();
  // A box ended some other way (the event loop quitting under it) discards nothing.
  if (box.clickedButton() == yes) return SaveAnswer::Save;
  if (box.clickedButton() == no) return SaveAnswer::Discard;
  return SaveAnswer::Cancel;
}

bool Station::View::AskPutBackJournal(std::size_t entries) {
  // As with the save question, a handler set from outside replaces the box.
  if (station_.askPutBackJournal) return station_.askPutBackJournal(entries);
  const QString text = FromCp1251(kLeftOverFound) + QString::number(entries) + FromCp1251(kAskPutBack);
  QMessageBox box(QMessageBox::Question, FromCp1251(kJournalCaption), text, QMessageBox::NoButton,
                  station_.mainWindow_.get());
  QPushButton* yes = box.addButton(FromCp1251(kYes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(FromCp1251(kNo), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.exec();
  // Only Нет throws the entries away; a box closed otherwise puts them back.
  return box.clickedButton() != no;
}

// core_ is given options_.dataDir, the member, because the parameter has already been moved from.
// The port dialog's callbacks look up the spectrum and the rig when they are called, so they
// follow a replaced rig client and give an empty text when there is none. The notifier needs the
// core's wake descriptor and so needs the core built. Without a showError the modal box is used.
Station::Station(StationOptions options, MessageBox showError)
    : options_(std::move(options)),
      showError_(showError ? std::move(showError) : MessageBox(DefaultMessageBox)),
      core_(view_, options_.dataDir),
      portControls_(StationPortControls::Station{
          .runningSpectrum = [this] { return runtime_.spectrum(); },
          .rigState = [this] { return rig_ ? RigStatusText(*rig_->Snapshot()) : std::string(); },
          .changePort = [this](const std::string& port, double pitchHz,
                               const RigChoice& rig) { ApplyPortChoice(port, pitchHz, rig); }}),
      wakeNotifier_(core_.wake().Fd(), QSocketNotifier::Read) {
  // Step 1 and 2: the windows and every block with its initial values.
  BuildWindows();
  // Comes after BuildWindows, since it dereferences the main window, the settings dialog and the
  // desk made there.
  ConnectControls();
}

Station::~Station() {
  // The runtime is stopped first, while every member of the station still exists. The filters are
  // members too and leave the application before they are destroyed.
  runtime_.Stop();
  qApp->removeEventFilter(&functionKeyTracker_);
  if (keyboardPaddle_) qApp->removeEventFilter(keyboardPaddle_.get());
}

void Station::BuildWindows() {
  mainWindow_ = std::make_unique<MainWindow>();
  settingsDialog_ = std::make_unique<SettingsDialog>(core_.settings());
  mainWindow_->setWindowIcon(StationIcon());
  settingsDialog_->setWindowIcon(StationIcon());
  // The desk gets a function rather than a pointer: rig_ is still empty at this point and is
  // replaced whenever StartRig runs.
  qsoDesk_ = std::make_unique<QsoDesk>(
      core_, *mainWindow_,
      QsoDesk::Options{options_.dataDir, options_.preferencesFile, [this] { return rig_.get(); }, options_.utcNow});
  // The window is the watcher's parent and deletes it. MayClose is asked for each close event,
  // whether it comes from the close box or from Exit().
  mainWindow_->installEventFilter(new CloseWatcher(mainWindow_.get(), [this] { return MayClose(); }));
  qApp->installEventFilter(&functionKeyTracker_);
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr && screen->refreshRate() > 0) {
    // The frame length in nanoseconds: a 60 Hz screen gives 16,666,667. The test above keeps out a
    // missing screen and a rate of zero, which could not be divided by.
    core_.SetScreenFrame(std::llround(1e9 / screen->refreshRate()));
  }
}

void Station::ConnectControls() {
  MainWindow& w = *mainWindow_;
  StationCore& core = core_;
  // Typed text passes through the desk first, where macros are filled in from the contact in hand;
  // the core receives the finished text.
  connect(&w, &MainWindow::textEntered, this,
          [&core, &desk = *qsoDesk_](const QString& text) { core.SendTypedText(desk.ExpandTyped(ToCp1251(text))); });
  connect(&w, &MainWindow::functionButtonClicked, this, [&core](int n) { core.AppendStoredText(n); });
  connect(&w, &MainWindow::receiveLineEdited, this,
          [&core](const QString& text) { core.SetOperatorReceiveText(ToCp1251(text)); });
  connect(&w, &MainWindow::qCodeToggled, this, [&core](bool on) { core.SetQCode(on); });
  connect(&w, &MainWindow::abbreviationsToggled, this, [&core](bool on) { core.SetAbbreviations(on); });
  connect(&w, &MainWindow::speedIndexChanged, this, [&core](int index) { core.OnSpeedChange(index); });
  connect(&w, &MainWindow::txAutoClicked, this, [&core](bool checked) { core.OnTxAutoChange(checked); });
  connect(&w, &MainWindow::freqAutoClicked, this, [&core](bool checked) { core.OnFreqAutoChange(checked); });
  connect(&w, &MainWindow::languageClicked, this, [&core](bool russian) { core.OnLanguageBoxClicked(russian); });
  connect(&w, &MainWindow::bandPicked, this, [&core](const QString& band) { core.PickBand(ToCp1251(band)); });
  // nullopt tells the core that no band is picked, as distinct from a band with an empty name.
  connect(&w, &MainWindow::bandCleared, this, [&core] { core.PickBand(std::nullopt); });
  connect(&w, &MainWindow::openJournalClicked, this, [&core] { core.OpenJournal(); });
  connect(&w, &MainWindow::saveJournalClicked, this, [&core] { core.SaveJournal(); });
  connect(&w, &MainWindow::clearJournalClicked, this, [&core] { core.ClearJournal(); });
  connect(&w, &MainWindow::settingsClicked, settingsDialog_.get(), &SettingsDialog::toggleVisible);
  connect(&w, &MainWindow::exitClicked, this, &Station::Exit);
  connect(&w, &MainWindow::portDialogRequested, this, &Station::OpenPortDialog);
  connect(&w, &MainWindow::greenwichAdviceTaken, this, [&core] { core.TakeGreenwichAdvice(); });
  connect(&w, &MainWindow::stopRequested, this, [&core] { core.StopSending(); });

  connect(&wakeNotifier_, &QSocketNotifier::activated, this, &Station::OnWake);
  // Single shot, because each wait is for one moment: ScheduleLines starts the timer again when
  // the core asks for another.
  linesTimer_.setSingleShot(true);
  linesTimer_.setTimerType(Qt::PreciseTimer);
  connect(&linesTimer_, &QTimer::timeout, this, &Station::OnFrameTimer);
}

// A pitch of 0 leaves the detector searching, and a regenerate fraction of 0 leaves the element
// lengths as they were heard.
ToneDetectorOptions Station::DetectorOptions(const Preferences& preferences) {
  return ToneDetectorOptions{.fixedPitchHz = preferences.audioPitch(),
                             .regenerate = preferences.audioRegenerate() ? kRegenerateFraction : 0};
}

void Station::Start() {
  // Step 2: the port, before the window is shown; a failure is reported once and the station
  // runs on without port access.
  const Preferences preferences = OpenPreferences();
  RuntimeOptions runtimeOptions;
  runtimeOptions.keyLog = options_.keyLog;
  runtimeOptions.detector = DetectorOptions(preferences);
  runtimeOptions.mute = preferences.keyingMute();
  runtimeOptions.decode = preferences.soundDecode();
  runtimeOptions.keyedLineLookback = preferences.keyedLineLookback();
  runtimeOptions.sidetone = preferences.sidetone();
  // The options are in place before Open, so the first port is opened with the operator's
  // detector, mute and sidetone settings.
  runtime_.SetOptions(std::move(runtimeOptions));
  const std::optional<PortError> error = runtime_.Open(options_.port);
  // Has to precede StartOwnTimingKeyer below, which hands the keyer the shape worked out here.
  ApplyKeyerPreferences(preferences);
  // Without a sound output the port works the same and the terminal is told once.
  if (!runtime_.sidetoneWarning().empty()) {
    std::fprintf(stderr, "didada: %s\n", Cp1251ToUtf8(runtime_.sidetoneWarning()).c_str());
  }
  if (error) ShowError(FromCp1251(PortErrorMessage(*error)));
  StartRig();
  // Before the first journal entry (the start-up letter at 1.3 s).
  core_.OpenRecovery();

  // Step 4: the window is shown and every timer starts counting from here.
  mainWindow_->show();
  StartOwnTimingKeyer();
  StartNetKeyer();
  StartTimers();
  // The first start, with no port to open: the operator chooses one.
  if (!options_.port) OpenPortDialog();
}

// Makes one timer for each row of the table: the first tick comes after firstMs, later ones every
// periodMs. A row with firings 0 runs for as long as the station does, any other stops after that
// many ticks.
void Station::StartTimers() {
  for (const StationTimerRow& row : kStationTimers) {
    auto timer = std::make_unique<QTimer>();
    // Precise timers: the start-up actions 50 ms apart must keep their order.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(row.firstMs);
    // The handler needs a pointer that stays good after the unique_ptr has moved into timers_,
    // which owns the timer from then on.
    QTimer* raw = timer.get();
    // `fired` lives in the closure, so each timer counts its own ticks. With firings 3 the ticks
    // come at firstMs, then twice after periodMs; with firings 1 the timer stops on its first tick
    // and periodMs is not used.
    connect(raw, &QTimer::timeout, this, [this, raw, row, fired = 0]() mutable {
      ++fired;
      if (row.firings > 0 && fired >= row.firings) {
        // Stopped before the action runs, so an action that opens a message box, and with it an
        // event loop, cannot be started again by a tick already used up.
        raw->stop();
      } else if (fired == 1) {
        raw->setInterval(row.periodMs);
      }
      RunAction(row.action);
    });
    raw->start();
    timers_.push_back(std::move(timer));
  }
}

// Carries out one row's action. Cases that break are reported to onStartupAction afterwards; the
// key poll and the clock tick return and are not.
void Station::RunAction(StationAction action) {
  switch (action) {
    case StationAction::LoadSettings:
      core_.LoadSettings();
      break;
    case StationAction::StartLoop:
      runtime_.Start();
      // The runtime may have no loop to describe, in which case nothing is printed.
      if (auto* loop = runtime_.loop()) std::fprintf(stderr, "didada: station loop: %s\n", loop->PacingLine().c_str());
      break;
    case StationAction::InitialiseModes:
      core_.InitialiseModes();
      // Follows InitialiseModes, so that "Авто" is ticked on top of the initial modes and not
      // overwritten by them.
      FollowRigFrequency();
      break;
    case StationAction::SecondGate:
      // Taking the window yields the loop's pass rate for the time since it was last taken, and
      // the rig's status and the port's problems are looked at on the same beat.
      core_.OnSecondGate(core_.passCounter().TakeWindow().LoopRate());
      ShowRigStatus();
      CheckSafety();
      break;
    case StationAction::StartupText:
      core_.SendStartupText();
      break;
    case StationAction::OpenJournal:
      core_.OpenJournalAtStart();
      break;
    case StationAction::PollFunctionKeys:
      core_.PollFunctionKeys(functionKeyTracker_.TakeHeld());
      return;
    case StationAction::ClockTick:
      TickClocks();
      return;
  }
  if (onStartupAction) onStartupAction(StationActionName(action));
}

void Station::OnWake() {
  // The core returns how long to wait when it has work that is not yet due, and nullopt otherwise.
  // The network keyer is pumped on the same wake and has no notifier set up here.
  ScheduleLines(core_.OnWake(MonotonicNowNs()));
  if (netKeyer_) netKeyer_->Pump();
}

void Station::OnFrameTimer() {
  // Switched back on before the core is asked, because ScheduleLines may switch it off again for a
  // further wait. The other way round the notifier would be on during that wait and fire at once.
  wakeNotifier_.setEnabled(true);
  ScheduleLines(core_.OnWake(MonotonicNowNs()));
  if (netKeyer_) netKeyer_->Pump();
}

void Station::ScheduleLines(std::optional<std::int64_t> waitNs) {
  // With nothing to wait for, the notifier stays on and the next wake arrives by itself.
  if (!waitNs) return;
  // The wake may be left unacknowledged until then: not watched meanwhile, or it would fire
  // again at once.
  wakeNotifier_.setEnabled(false);
  // Rounded up to whole milliseconds so the timer does not fire ahead of time: 2,500,000 ns
  // becomes 3 ms, and 3,000,000 ns stays 3. A wait already running is left as it is.
  if (!linesTimer_.isActive()) linesTimer_.start(static_cast<int>((*waitNs + 999'999) / 1'000'000));
}

void Station::CheckSafety() {
  // Stalls and key log trouble are fetched here by asking, once per second gate, and passed to the
  // core to deal with.
  core_.OnStalls(runtime_.stalls());
  const KeyLogPort::Problems problems = runtime_.keyLogProblems();
  core_.OnKeyLogProblems(problems.lostRecords, problems.writeError);
}

void Station::Exit() {
  // A successful ConfirmLeave sets exiting_, so the close() below passes MayClose without asking a
  // second time.
  if (exiting_ || !ConfirmLeave()) return;
  // Settings are saved on this path; MayClose, which the close box goes through, has no such call.
  core_.SaveSettings();
  mainWindow_->close();
}

bool Station::MayClose() { return exiting_ || ConfirmLeave(); }

bool Station::ConfirmLeave() {
  // A second close while the question is open waits for its answer.
  if (asking_) return false;
  // The question may run an event loop in which another close arrives, hence the flag around the
  // call.
  asking_ = true;
  const bool leave = core_.ConfirmLeave();
  asking_ = false;
  // A signal's quit that came while the box was open has already set exiting_.
  if (leave) exiting_ = true;
  return leave;
}

void Station::ShowError(const QString& text) { showError_(FromCp1251(kErrorCaption), text); }

void Station::StartRig() {
  // The old client goes first: the frequency falls back to the pulse count meanwhile.
  core_.UsePulseFrequency();
  // The source refers to the client, so it goes first, and the core has let go of the source one
  // line earlier. Destroying them in another order would leave a reference to something gone.
  rigSource_.reset();
  rig_.reset();
  rigctld_.Stop();
  // Forgotten so that the new client's first snapshot is shown even if its sequence number equals
  // the last one shown.
  shownRigSequence_.reset();
  mainWindow_->setFrequencyToolTip(QString());
  mainWindow_->setRigState(QString());
  // Without a rig the station is left on the pulse count, with the rig's texts cleared.
  if (!options_.rig) return;
  if (options_.rigctld) {
    RigctldOptions rigctld = *options_.rigctld;
    // The started rigctld listens on the port that the client is about to connect to; the port in
    // the stored options is not used.
    rigctld.port = options_.rig->port;
    // A rigctld that cannot be started is said once; the client then shows the rig as lost.
    if (auto started = rigctld_.Start(rigctld); !started) ShowError(FromCp1251(started.error().text));
  }
  // Made whether or not rigctld started, so the rig's state is shown either way.
  rig_ = std::make_unique<RigClient>(options_.rig);
  rigSource_ = std::make_unique<RigFrequencySource>(*rig_);
  core_.SetFrequencySource(*rigSource_);
}

// Translates the paddle settings into the shape taken by a keyer that does its own timing. The
// debounce is not carried over, as the shape is given none here.
OwnTimingShape Station::OwnTimingShapeFor(const PaddleSettings& paddle, double weight, double overallWpm) {
  OwnTimingShape shape;
  switch (paddle.mode) {
    case PaddleMode::IambicA:
      shape.paddle = OwnTimingShape::Paddle::IambicA;
      break;
    case PaddleMode::Ultimatic:
      shape.paddle = OwnTimingShape::Paddle::Ultimatic;
      break;
    case PaddleMode::Bug:
      shape.paddle = OwnTimingShape::Paddle::Bug;
      break;
    case PaddleMode::IambicB:
    case PaddleMode::Straight:  // the keyer has no straight mode: a straight key goes on its key jack
      shape.paddle = OwnTimingShape::Paddle::IambicB;
      break;
  }
  shape.swap = paddle.swap;
  shape.switchpointPercent = paddle.switchpointPercent;
  shape.dahRatio = weight;
  // The shape holds whole words a minute, so the speed is rounded to the nearest: 17.5 becomes 18
  // and 12.4 becomes 12. A 0 stays 0.
  shape.farnsworthWpm = static_cast<int>(std::lround(overallWpm));
  return shape;
}

void Station::StartOwnTimingKeyer() {
  TextKeyer* keyer = runtime_.ownTimingKeyer();
  // A port without a keyer of its own gives null, and nothing is linked. Start and ApplyPortChoice
  // can therefore call in after any port.
  if (keyer == nullptr) return;
  core_.SetOwnTimingKeyer(keyer);
  // The shape is sent before the link is made, so the keyer has the operator's settings by the
  // time the link exists.
  keyer->SetShape(ownTimingShape_);
  ownTimingKeyer_ = std::make_unique<OwnTimingKeyerLink>(*keyer, core_, *mainWindow_->speedControl());
}

void Station::StartNetKeyer() {
  const NetKeyerAddressResult address = ParseNetKeyerAddress(options_.netKeyer);
  // Checked ahead of the senders' list, so a mistake in that list goes unmentioned while the
  // server is off.
  if (address.off) return;
  const AllowedSenders allowed = ParseAllowedSenders(options_.netKeyerAllowed);
  // One message is enough to refuse the start: a bad address is named first, and a bad senders'
  // list when the address is good.
  std::string problem = address.error.empty() ? allowed.error : address.error;
  if (problem.empty()) {
    UdpKeyerServer::Opened opened = UdpKeyerServer::Open(*address.address, allowed.hosts);
    if (opened) {
      netKeyer_ = std::make_unique<NetKeyerLink>(std::move(*opened), core_, *mainWindow_->speedControl(),
                                                 runtime_.sidetone(), OpenPreferences().sidetone());
      return;
    }
    problem = opened.error().text;
  }
  // Said without waiting for an answer: the station starts and keys as it would without it.
  std::fprintf(stderr, "didada: %s\n", problem.c_str());
  // open() returns at once, so the box has to outlive this function: it is made on the heap and
  // deletes itself when closed.
  auto* note = new QMessageBox(QMessageBox::Warning, FromCp1251(kErrorCaption),
                               FromCp1251(kNetKeyerFailed) + QString::fromStdString(problem), QMessageBox::Ok,
                               mainWindow_.get());
  note->setAttribute(Qt::WA_DeleteOnClose);
  note->open();
}

void Station::ShowRigStatus() {
  // Called on each second gate, with or without a rig; without one there is nothing to show.
  if (!rig_) return;
  // Every second, not only on a new snapshot: a frequency read too long ago is no longer stamped.
  if (mainWindow_->freqAutoBox()->isChecked()) mainWindow_->showRigFrequency(FromCp1251(rig_->FrequencyForStamp()));
  // The snapshot is held for the rest of the method, so the sequence number and the status text
  // belong to the same reading.
  const std::shared_ptr<const RigSnapshot> snapshot = rig_->Snapshot();
  // An unchanged sequence means the texts already stand in the window. After StartRig the
  // remembered number is empty and equals none, so the first snapshot gets through.
  if (shownRigSequence_ == snapshot->sequence) return;
  shownRigSequence_ = snapshot->sequence;
  const QString status = FromCp1251(RigStatusText(*snapshot));
  mainWindow_->setFrequencyToolTip(status);
  mainWindow_->setRigState(status);
}

void Station::FollowRigFrequency() {
  // With a rig configured the working frequency is the rig's from the start ("Авто" ticked),
  // so the frequency box and the journal show it; unticking goes back to the band list.
  if (!rig_) return;
  mainWindow_->freqAutoBox()->setChecked(true);
  // The core is told directly, so following the rig does not hang on a signal from the check box.
  core_.OnFreqAutoChange(true);
}

void Station::TickClocks() {
  // Both readings of one instant: the clock shown, and the system's UTC to hold it against.
  const ClockReadings now = ReadClocks();
  core_.ClockTick(now.local);
  core_.CheckGreenwichClock(now);
}

void Station::View::ShowGreenwichAdvice(const std::string& text) {
  station_.mainWindow_->setGreenwichAdvice(FromCp1251(text));
}

PortDialog* Station::portDialog() const { return portDialog_.data(); }

// Spreads the stored keyer settings over those who use them: the core's paddle and keyer shape,
// the shape kept for a keyer with its own timing, and the window's speed control. An unknown mode
// is printed to the terminal and the default mode used.
void Station::ApplyKeyerPreferences(const Preferences& preferences) {
  const KeyerPreferences keyer = preferences.keyer();
  if (!keyer.error.empty()) std::fprintf(stderr, "didada: %s\n", keyer.error.c_str());
  PaddleSettings paddle = keyer.paddle;
  // A mode given for this run replaces the stored one before the paddle and the own-timing shape
  // are made, so both follow it.
  if (options_.keyerMode) paddle.mode = *options_.keyerMode;
  // The paddle counts its debounce in loop passes: milliseconds become nanoseconds, then are
  // divided by the length of a default tick and rounded to the nearest pass.
  paddle.debouncePasses = std::llround(keyer.debounceMs * 1e6 / static_cast<double>(LoopTiming::kDefaultTickNs));
  core_.paddle().Set(paddle);
  core_.SetKeyerShape(keyer.weight, keyer.overallWpm);
  ownTimingShape_ = OwnTimingShapeFor(paddle, keyer.weight, keyer.overallWpm);
  mainWindow_->setSpeedStepsInWpm(keyer.speedStepsInWpm);
  // The second test keeps a further call from installing another filter on the application.
  if (keyer.keyboardPaddle && !keyboardPaddle_) {
    StationKeying& keying = core_.keying();
    keyboardPaddle_ =
        std::make_unique<KeyboardPaddle>([&keying](std::uint8_t contacts) { keying.SetKeyboardContacts(contacts); });
    qApp->installEventFilter(keyboardPaddle_.get());
  }
}

Preferences Station::OpenPreferences() const {
  if (options_.preferencesFile.empty()) return Preferences();
  return Preferences(QString::fromStdString(options_.preferencesFile.string()));
}

void Station::OpenPortDialog() {
  // One dialog at a time: a further request brings the open one forward and keeps what has been
  // entered in it.
  if (portDialog_) {
    portDialog_->raise();
    portDialog_->activateWindow();
    return;
  }
  const Preferences preferences = OpenPreferences();
  portDialog_ = new PortDialog(ListPorts(), portControls_, mainWindow_.get());
  // Closing deletes the dialog, so the next request builds a new one with a freshly read list of
  // ports.
  portDialog_->setAttribute(Qt::WA_DeleteOnClose);
  // The first start offers the loopback: it works on every machine.
  const PortSpec shown = runtime_.portSpec().value_or(LinePortOnly(LinePortKind::Loopback));
  portDialog_->setPortValue(QString::fromStdString(FormatPortSpec(shown)));
  portDialog_->setPitchHz(preferences.audioPitch());
  // The port shown above is the one in use, while the rig comes from the preferences: a rig given
  // for this run alone does not appear here.
  portDialog_->setRig(QString::fromStdString(preferences.rigAddressText()), preferences.rigctldSettings(),
                      preferences.startsRigctld());
  portDialog_->open();
}

void Station::ApplyPortChoice(const std::string& value, double pitchHz, const RigChoice& rig) {
  auto chosen = ParsePortSpec(value);
  // Parsed before anything is stored or closed, so a value that names no port leaves both the file
  // and the running port untouched.
  if (!chosen) {
    ShowError(FromCp1251(PortSpecErrorText(chosen.error())));
    return;
  }
  Preferences preferences = OpenPreferences();
  // The chain stops at the first setter that reports a failure, and the later ones are then not
  // called.
  const bool kept = preferences.setPort(value) && preferences.setAudioPitch(pitchHz) &&
                    preferences.setRigAddressText(rig.address) && preferences.setRigctld(rig.rigctld, rig.startRigctld);
  // Said, but not a reason to stop: the choice still takes effect for this run.
  if (!kept) ShowError(QStringLiteral("Порт не запомнен: файл %1 не записан").arg(preferences.fileName()));

  // At once: the worker paused with the key up, the old port released, the new one opened.
  RuntimeOptions runtimeOptions = runtime_.options();
  runtimeOptions.detector.fixedPitchHz = pitchHz;
  runtime_.SetOptions(std::move(runtimeOptions));
  options_.port = *chosen;
  // A keyer with its own timing lives with its port: unlinked before the port goes.
  ownTimingKeyer_.reset();
  core_.SetOwnTimingKeyer(nullptr);
  const std::optional<PortError> error = runtime_.SwitchPort(*chosen);
  // Links the new port's keyer if it has one, using the shape worked out at the start.
  StartOwnTimingKeyer();
  // A port that did not open leaves the station on none: said once, here.
  if (error) ShowError(FromCp1251(PortErrorMessage(*error)));

  // The rig as chosen, its client started anew.
  options_.rig.reset();
  options_.rigctld.reset();
  if (RigAddressResult parsed = ParseRigAddressUtf8(rig.address)) {
    options_.rig = *parsed;
    if (rig.startRigctld) options_.rigctld = rig.rigctld;
  }
  StartRig();
  // StartRig has put the frequency back on the pulse count or on the new source; with a rig
  // configured "Авто" is ticked again.
  FollowRigFrequency();
}

}  // namespace didada
