#include "app/station.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "files/data_files.hpp"
#include "journal/journal_file.hpp"
#include "settings/greenwich_clock.hpp"
#include "settings/settings_file.hpp"
#include "text/cp1251_literal.hpp"
#include "text/upper_case.hpp"
#include "translate/translate.hpp"
#include "transmit/language_switch.hpp"
#include "transmit/transmit_code_table.hpp"
#include "ui/journal_memo.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/settings_dialog.hpp"
#include "ui/typing_line.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// Ends the program when the main window is closed, with the close box or by "ВЫХОД", even
// while the settings dialog is still open.
class CloseWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
  }
};

void DefaultMessageBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

void Station::Sink::OnReceiveEvent(ReceiveEvent event) {
  station_.receiveEvents_.Push(event);
  station_.receiveWake_.Request();
}

Station::Station(StationOptions options, MessageBox showError)
    : options_(std::move(options)),
      showError_(showError ? std::move(showError) : MessageBox(DefaultMessageBox)),
      receiveWake_([this] { QMetaObject::invokeMethod(this, &Station::DrainReceiveEvents, Qt::QueuedConnection); }),
      signalWake_([this] { QMetaObject::invokeMethod(this, &Station::RefreshSignalLine, Qt::QueuedConnection); }) {
  // Step 1 and 2: the windows and every block with its initial values.
  BuildWindows();
  keyer_.SetUnitTickListener([this] { signalWake_.Request(); });
  ConnectControls();
}

Station::~Station() {
  worker_.Stop();
  qApp->removeEventFilter(&functionKeyTracker_);
}

void Station::BuildWindows() {
  mainWindow_ = std::make_unique<MainWindow>();
  settingsDialog_ = std::make_unique<SettingsDialog>(settings_);
  mainWindow_->setWindowIcon(StationIcon());
  settingsDialog_->setWindowIcon(StationIcon());
  mainWindow_->installEventFilter(new CloseWatcher(mainWindow_.get()));
  qApp->installEventFilter(&functionKeyTracker_);
}

void Station::ConnectControls() {
  MainWindow& w = *mainWindow_;
  settings_.onCaptionChanged = [this](int n, const std::string& text) {
    mainWindow_->functionButton(n)->setText(FromCp1251(text));
  };

  connect(w.typingLine(), &TypingLine::entered, this,
          [this](const QString& text) { SendText(UpperCaseTypingText(ToCp1251(text))); });
  for (int key = 1; key <= 12; ++key) {
    connect(w.functionButton(key), &QPushButton::clicked, this, [this, key] { AppendStoredText(key); });
  }
  connect(w.receiveLine(), &QLineEdit::textEdited, this, &Station::OnReceiveLineEdited);

  connect(w.qCodeBox(), &QCheckBox::toggled, this, [this](bool on) { qCodeOn_.store(on, std::memory_order_relaxed); });
  connect(w.abbreviationBox(), &QCheckBox::toggled, this,
          [this](bool on) { abbreviationsOn_.store(on, std::memory_order_relaxed); });
  // "Автоответ в Q- и РЛ-коде" can be ticked and does nothing.

  connect(w.speedControl(), &QSpinBox::valueChanged, this, [this](int index) {
    keyerControl_.OnSpeedChange(index);
    mainWindow_->txSpeedLabel()->setText(QString::number(keyerControl_.TxSpeed()));
    mainWindow_->txSpeedLabel()->adjustSize();
  });
  connect(w.txAutoBox(), &QCheckBox::clicked, this, [this](bool checked) { keyerControl_.OnAutoChange(checked); });
  connect(w.freqAutoBox(), &QCheckBox::clicked, this,
          [this](bool checked) { workingFrequency_.TakeOverSource(checked); });
  connect(w.languageBox(), &QCheckBox::clicked, this, &Station::OnLanguageBoxClicked);

  connect(w.openJournalButton(), &QPushButton::clicked, this, &Station::OpenJournal);
  connect(w.saveJournalButton(), &QPushButton::clicked, this, &Station::SaveJournal);
  connect(w.clearJournalButton(), &QPushButton::clicked, this, &Station::ClearJournal);
  connect(w.settingsButton(), &QPushButton::clicked, settingsDialog_.get(), &SettingsDialog::toggleVisible);
  connect(w.exitButton(), &QPushButton::clicked, this, &Station::Exit);
}

void Station::Start() {
  // Step 2: the port, before the window is shown; a failure is reported once and the station
  // runs on without port access.
  PortOpenResult opened = OpenPort(options_.port, options_.keyLog);
  port_ = std::move(opened.port);
  if (opened.error) ShowError(FromCp1251(PortErrorMessage(*opened.error)));
  loop_ = std::make_unique<Loop>(*port_, receiver_, keyer_, frequencyCounter_, passCounter_);

  // Step 4: the window is shown and every timer starts counting from here.
  mainWindow_->show();
  StartTimers();
}

void Station::StartTimers() {
  // Precise timers: the start-up actions 50 ms apart must keep their order.
  QTimer::singleShot(10, Qt::PreciseTimer, this, &Station::LoadSettings);
  QTimer::singleShot(100, Qt::PreciseTimer, this, &Station::StartLoop);
  for (QTimer* timer : {&modeTimer_, &gateTimer_, &startupTextTimer_, &functionKeyTimer_, &clockTimer_}) {
    timer->setTimerType(Qt::PreciseTimer);
  }

  modeTimer_.setInterval(350);
  connect(&modeTimer_, &QTimer::timeout, this, &Station::InitialiseModes);
  modeTimer_.start();

  gateTimer_.setInterval(1000);
  connect(&gateTimer_, &QTimer::timeout, this, &Station::CloseSecondGate);
  gateTimer_.start();

  startupTextTimer_.setInterval(1300);
  connect(&startupTextTimer_, &QTimer::timeout, this, &Station::StartupText);
  startupTextTimer_.start();

  functionKeyTimer_.setInterval(33);
  connect(&functionKeyTimer_, &QTimer::timeout, this, &Station::PollFunctionKeys);
  functionKeyTimer_.start();

  // The settings dialog's clock runs from start, shown or hidden.
  clockTimer_.setInterval(1000);
  connect(&clockTimer_, &QTimer::timeout, this, &Station::ClockTick);
  clockTimer_.start();
}

void Station::Report(const char* action) {
  if (onStartupAction) onStartupAction(action);
}

void Station::LoadSettings() {
  SettingsFile::load(SettingsPath(), settings_);
  Report("settings");
}

void Station::StartLoop() {
  worker_.Start(*loop_);
  Report("loop");
}

void Station::InitialiseModes() {
  keyerControl_.OnModeInitialisation(mainWindow_->txAutoBox()->isChecked());
  mainWindow_->txSpeedLabel()->setText(QString::number(keyerControl_.TxSpeed()));
  mainWindow_->txSpeedLabel()->adjustSize();
  workingFrequency_.TakeOverSource(mainWindow_->freqAutoBox()->isChecked());
  if (++modeFirings_ == 3) modeTimer_.stop();
  Report("modes");
}

void Station::CloseSecondGate() {
  workingFrequency_.OnGate(frequencyCounter_.TakeCount(), settings_.fieldText(SettingsField::OscillatorMultiplier),
                           settings_.fieldText(SettingsField::IntermediateFrequency));
  const auto loopRate = static_cast<std::int64_t>(passCounter_.Take());
  keyerControl_.SetLoopRate(loopRate);
  if (const auto speed = receiver_.OnSecondGate(loopRate)) {
    mainWindow_->rxSpeedLabel()->setText(QString::number(*speed));
    mainWindow_->rxSpeedLabel()->adjustSize();
  }
  Report("gate");
}

void Station::StartupText() {
  if (++startupTextFirings_ == 1) {
    SendText(std::string("Э"_w));
    Report("startup-text");
  } else {
    startupTextTimer_.stop();
    OpenJournal();
    Report("journal");
  }
}

void Station::PollFunctionKeys() {
  for (int index : functionKeys_.Poll(functionKeyTracker_.TakeHeld())) AppendStoredText(index + 1);
}

void Station::ClockTick() {
  const LocalReading now = ReadLocalClock();
  const QString greenwich = FromCp1251(GreenwichTimeText(now, settings_.fieldText(SettingsField::TimeZone)));
  mainWindow_->greenwichLabel()->setText(greenwich);
  mainWindow_->greenwichLabel()->adjustSize();
  settingsDialog_->setClockTexts(greenwich, FromCp1251(LocalTimeText(now)));
}

void Station::SendText(const std::string& text) {
  std::string pattern = MakeKeyPattern(text);
  const SendResult sent = keyer_.Send(pattern);
  signalLineModel_.OnSend(sent, std::move(pattern));
  DetectRussianLetters(text);
}

void Station::DetectRussianLetters(const std::string& text) {
  AppendJournalEntry(text);
  if (!HasRussianSwitchLetter(text)) return;
  if (!mainWindow_->languageBox()->isChecked()) mainWindow_->languageBox()->setChecked(true);
  SetLanguage(LanguageMode::Russian);
}

void Station::OnLanguageBoxClicked(bool checked) {
  SetLanguage(checked ? LanguageMode::Russian : LanguageMode::English);
}

void Station::SetLanguage(LanguageMode mode) {
  languageMode_.store(mode, std::memory_order_relaxed);
  mainWindow_->typingLine()->setLanguageMode(mode);
  mainWindow_->languageLabel()->setText(FromCp1251(mode == LanguageMode::Russian ? "РУСС"_w : "ENGL"_w));
}

void Station::AppendJournalEntry(const std::string& text) {
  const auto band = mainWindow_->selectedBand();
  workingFrequency_.SelectBand(band ? std::optional<std::string>(ToCp1251(*band)) : std::nullopt);
  std::string line = JournalEntry(text, workingFrequency_.Text(), ToCp1251(settingsDialog_->greenwichText()));
  mainWindow_->journalMemo()->prependLine(FromCp1251(line));
  journal_.Append(std::move(line));
}

void Station::OpenJournal() {
  // Read into a fresh journal first: a file that exists but cannot be read is reported and
  // leaves the entries in the window as they are.
  Journal loaded;
  std::string error;
  switch (didada::OpenJournal(JournalPath(), loaded, &error)) {
    case JournalOpenResult::Missing:
      return;
    case JournalOpenResult::Unreadable:
      ShowError(FromCp1251("Журнал не открыт: "_w) + QString::fromStdString(error));
      return;
    case JournalOpenResult::Loaded:
      break;
  }
  journal_ = std::move(loaded);
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(journal_.size()));
  for (std::size_t i = 0; i < journal_.size(); ++i) lines.push_back(FromCp1251(journal_.line(i)));
  mainWindow_->journalMemo()->setLines(lines);
}

void Station::SaveJournal() {
  std::string error;
  if (!didada::SaveJournal(JournalPath(), journal_, &error)) {
    ShowError(FromCp1251("Журнал не сохранен: "_w) + QString::fromStdString(error));
  }
}

void Station::ClearJournal() {
  journal_.Clear();
  mainWindow_->journalMemo()->clearLines();
}

void Station::Exit() {
  if (exiting_) return;
  exiting_ = true;
  std::string error;
  if (!SettingsFile::save(SettingsPath(), settings_, &error)) {
    ShowError(FromCp1251("Установки не сохранены: "_w) + QString::fromStdString(error));
  }
  mainWindow_->close();
}

void Station::AppendStoredText(int key) {
  SettingsField field = SettingsField::CallSign;
  if (key == 2) field = SettingsField::GeneralCall;
  if (key >= 3) field = KeyTextField(key);
  QLineEdit* line = mainWindow_->typingLine();
  line->setText(line->text() + FromCp1251(settings_.fieldText(field)));
  line->setCursorPosition(static_cast<int>(line->text().size()));
}

void Station::DrainReceiveEvents() {
  receiveWake_.Acknowledge();
  bool lineChanged = false;
  receiveEvents_.Drain([&](ReceiveEvent event) {
    if (event == ReceiveEvent::WordGap) {
      if (lineChanged) WriteReceiveLine();
      lineChanged = false;
      ReceiveWord();
      return;
    }
    receiveLine_.AppendPiece(PieceText(event), languageMode());
    lineChanged = true;
  });
  if (lineChanged) WriteReceiveLine();
}

void Station::ReceiveWord() {
  const TranslationSwitches switches{qCodeOn_.load(std::memory_order_relaxed),
                                     abbreviationsOn_.load(std::memory_order_relaxed)};
  const std::string text = TranslateReceivedText(receiveLine_.TakeText(), switches);
  DetectRussianLetters(text);
  WriteReceiveLine();
}

void Station::WriteReceiveLine() {
  QLineEdit* edit = mainWindow_->receiveLine();
  const QString text = FromCp1251(receiveLine_.Text());
  if (text == edit->text()) return;
  // Keep the operator's caret where it was while the receiver extends the line.
  const int caret = edit->cursorPosition();
  const bool typing = edit->hasFocus();
  edit->setText(text);
  if (typing) edit->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
}

void Station::OnReceiveLineEdited(const QString& text) { receiveLine_.SetOperatorText(ToCp1251(text)); }

void Station::RefreshSignalLine() {
  signalWake_.Acknowledge();
  if (auto text = signalLineModel_.TextFor(keyer_.Progress())) {
    mainWindow_->signalLine()->setText(FromCp1251(*text));
  }
}

void Station::ShowError(const QString& text) { showError_(FromCp1251("Ошибка"_w), text); }

std::filesystem::path Station::SettingsPath() const { return SettingsFilePath(options_.dataDir); }
std::filesystem::path Station::JournalPath() const { return JournalFilePath(options_.dataDir); }

}  // namespace didada
