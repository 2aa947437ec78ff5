/*
 * Joins the contact log to the running station. Typing a call in the panel starts a contact,
 * noting its time and the journal's length; received text feeds a spotter that offers a call, and
 * a double-click on a word fills the call in. Logging gathers the panel's fields, the frequency
 * and the journal lines since the start into one record, and clears the panel only once the record
 * is stored. The log is opened on first need, and the desk hooks itself into the core's
 * received-text callback for as long as it lives.
 */
#include "app/qso_desk.hpp"

#include <chrono>
#include <cstdio>

#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRect>
#include <QShortcut>
#include <QTextBlock>

#include "app/preferences.hpp"
#include "log/band_plan.hpp"
#include "log/macros.hpp"
#include "log/utc_time.hpp"
#include "receive/morse_latin.hpp"
#include "rig/rig_client.hpp"
#include "station/station_core.hpp"
#include "text/cp1251.hpp"
#include "ui/journal_memo.hpp"
#include "ui/main_window.hpp"
#include "ui/qso_panel.hpp"
#include "ui/qt_text.hpp"

namespace didada {
namespace {

constexpr std::size_t kRecentContacts = 30;

// The slash counts as part of a word, so a call with a suffix such as XX1XX/P is picked up whole.
// Cyrillic letters pass too, which calls heard in Russian mode need.
bool IsCallCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('/'); }

// The word of `text` around `index`, in call-sign characters.
QString WordAt(const QString& text, int index) {
  // The index may lie past the end of the text, so it is clamped before both ends spread outwards.
  // In "CQ DE" index 4 goes back to 3 and on to 5, giving "DE"; an index with no call character on
  // either side gives an empty word.
  int start = std::min(index, static_cast<int>(text.size()));
  int end = start;
  while (start > 0 && IsCallCharacter(text[start - 1])) --start;
  while (end < text.size() && IsCallCharacter(text[end])) ++end;
  return text.mid(start, end - start);
}

// Passes a double-click on the receive line or the journal on as the word under it; the
// widget's own handling (selecting the word) goes on as before.
class WordClickFilter : public QObject {
 public:
  WordClickFilter(QObject* parent, std::function<void(const QString&)> onWord)
      : QObject(parent), onWord_(std::move(onWord)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonDblClick) return QObject::eventFilter(watched, event);
    const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (auto* line = qobject_cast<QLineEdit*>(watched)) {
      // An empty word may be passed on here; OnDoubleClick drops it.
      onWord_(WordAt(line->text(), line->cursorPositionAt(point)));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(watched->parent())) {
      // Mouse events of a text edit arrive at its viewport, so the edit is the watched object's
      // parent. The position is taken within the block because the text searched is that one
      // block's, not the whole journal's.
      const QTextCursor cursor = memo->cursorForPosition(point);
      onWord_(WordAt(cursor.block().text(), cursor.positionInBlock()));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(const QString&)> onWord_;
};

QString DateTimeText(std::int64_t utc) { return QString::fromStdString(UtcDisplayText(utc)).left(16); }

}  // namespace

QsoDesk::QsoDesk(StationCore& core, MainWindow& mainWindow, Options options)
    : core_(core), mainWindow_(mainWindow), options_(std::move(options)), panel_(std::make_unique<QsoPanel>()) {
  panel_->setWindowIcon(mainWindow.windowIcon());
  // A log already there is opened (and checked) at once; a new one only when it is first
  // needed, so that the data folder is not made before something is kept in it.
  std::error_code ignored;
  if (std::filesystem::exists(LogFilePath(options_.dataDir), ignored)) OpenLog();

  const Preferences preferences = OpenPreferences();
  cutNumbers_ = preferences.cutNumbers();
  core_.SetQCodesInRussian(preferences.qCodesInRussian());
  // The panel gets its initial state before its toggle signals are connected below, so showing the
  // stored choices cannot write them back.
  panel_->setPreferences(preferences.qCodesInRussian(), cutNumbers_);

  shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &mainWindow);
  // Application-wide, so Ctrl+L also works while another of the program's windows has the focus.
  shortcut_->setContext(Qt::ApplicationShortcut);
  connect(shortcut_, &QShortcut::activated, this, &QsoDesk::OpenPanel);
  auto* filter = new WordClickFilter(this, [this](const QString& word) { OnDoubleClick(word); });
  mainWindow.receiveLine()->installEventFilter(filter);
  // The filter goes on the viewport, not on the memo itself, since that is the widget receiving
  // the clicks.
  mainWindow.journalMemo()->viewport()->installEventFilter(filter);

  connect(panel_.get(), &QsoPanel::logRequested, this, &QsoDesk::LogContact);
  connect(panel_.get(), &QsoPanel::callEdited, this, &QsoDesk::OnCallEdited);
  connect(panel_.get(), &QsoPanel::qCodesInRussianToggled, this, [this](bool on) {
    core_.SetQCodesInRussian(on);
    // The core changes first and the file after it: a failed write costs the memory of the choice,
    // not its effect in this run.
    RememberPreference(OpenPreferences().setQCodesInRussian(on));
  });
  connect(panel_.get(), &QsoPanel::cutNumbersToggled, this, [this](bool on) {
    cutNumbers_ = on;
    RememberPreference(OpenPreferences().setCutNumbers(on));
  });

  // Whoever watched the received texts before goes on being told.
  previousReceived_ = std::move(core_.onReceivedText);
  // The closure holds `this`, so the destructor has to put the earlier callback back before the
  // desk is gone.
  core_.onReceivedText = [this](const std::string& text) {
    if (previousReceived_) previousReceived_(text);
    OnReceivedText(text);
  };
}

// The core outlives the desk: it stops calling in here.
QsoLog* QsoDesk::OpenLog() {
  // A refusal is final for the life of the desk: later calls return null at once, without trying
  // the file or repeating the message.
  if (log_ || logRefused_) return log_.get();
  std::error_code ignored;
  // A folder that cannot be made is not reported here; opening the file in it then fails and gives
  // the message.
  std::filesystem::create_directories(options_.dataDir, ignored);
  FileResult<std::unique_ptr<QsoLog>> opened = QsoLog::Open(LogFilePath(options_.dataDir));
  if (!opened) {
    // Said once, in the window and on the terminal; the file is left for the operator to see to.
    logRefused_ = true;
    panel_->setStatus(QStringLiteral("Журнал связей не открыт: ") + QString::fromStdString(opened.error().message),
                      true);
    std::fprintf(stderr, "didada: the QSO log is not open: %s\n", opened.error().message.c_str());
    return nullptr;
  }
  log_ = std::move(*opened);
  // Comes after log_ is set, because ShowRecent reads through it.
  ShowRecent();
  return log_.get();
}

QsoDesk::~QsoDesk() { core_.onReceivedText = std::move(previousReceived_); }

void QsoDesk::OpenPanel() {
  // The result is not needed: without a log the panel still opens, with the reason in its status.
  OpenLog();
  if (!panel_->isVisible() && !placed_) {
    // The first time, beside the main window rather than over it: the log is kept while
    // the journal and the receive line stay in sight.
    const QRect frame = mainWindow_.frameGeometry();
    // QRect::right() is the last column inside the frame, hence the 1: a frame at 0 and 800 wide
    // ends at 799 and the panel starts at 800. Later openings leave the panel where the operator
    // put it.
    panel_->move(frame.right() + 1, frame.top());
    placed_ = true;
  }
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
  panel_->callEdit()->setFocus();
}

std::int64_t QsoDesk::Now() const {
  if (options_.utcNow) return options_.utcNow();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The station's call from the settings field without its outer blanks, changed to its Latin twin
// where LatinByMorse finds one and left as it is otherwise.
std::string QsoDesk::MyCall() const {
  std::string call = core_.settings().fieldText(SettingsField::CallSign);
  while (!call.empty() && call.back() == ' ') call.pop_back();
  while (!call.empty() && call.front() == ' ') call.erase(call.begin());
  return LatinByMorse(call).value_or(call);
}

// Gives a fresh object for each use, so the desk holds no preferences open between a read and a
// write.
Preferences QsoDesk::OpenPreferences() const {
  if (options_.preferencesFile.empty()) return Preferences();
  return Preferences(QString::fromStdString(options_.preferencesFile.string()));
}

void QsoDesk::RememberPreference(bool ok) {
  if (!ok) panel_->setStatus(QStringLiteral("Установка не запомнена: файл настроек не записан"), true);
}

std::string QsoDesk::ExpandTyped(const std::string& text) {
  if (text.find('{') == std::string::npos) return text;
  const QsoPanelFields fields = panel_->fields();
  MacroValues values;
  values.call = ToCp1251(fields.call);
  values.myCall = MyCall();
  values.rst = ToCp1251(fields.rstSent);
  values.name = ToCp1251(fields.name);
  values.cutNumbers = cutNumbers_;
  if (QsoLog* log = OpenLog()) {
    // The number is the count of stored contacts plus one: with 41 in the log the next is 42.
    // Until a contact is added, repeated keying gives the same number. If the log or the count
    // fails, no serial is set here.
    if (const FileResult<std::int64_t> count = log->Count()) values.serial = *count + 1;
  }
  const std::string expanded = ExpandMacros(text, values);
  // Keyed for this contact: the number goes into its record.
  if (values.serial && MentionsSerial(text)) serialSent_ = values.serial;
  return expanded;
}

void QsoDesk::OnCallEdited(const QString& call) {
  if (call.isEmpty()) {
    // Emptying the call ends the contact in hand: the next character typed starts a new one with
    // its own time and serial.
    contactStart_.reset();
    serialSent_.reset();
    panel_->setWorkedBefore({});
    return;
  }
  // The first non-empty edit fixes the start; correcting the call afterwards moves neither the
  // time nor the journal mark.
  if (!contactStart_) {
    contactStart_ = Now();
    journalMark_ = core_.journal().size();
  }
  QStringList worked;
  if (QsoLog* log = OpenLog()) {
    if (const FileResult<std::vector<QsoRecord>> before = log->WorkedBefore(call.toStdString())) {
      for (const QsoRecord& r : *before)
        worked.push_back(DateTimeText(r.startUtc) + QLatin1Char(' ') + QString::fromStdString(r.band));
    }
  }
  // Set even when the list is empty, so matches for an earlier spelling of the call do not linger.
  panel_->setWorkedBefore(worked);
}

void QsoDesk::OnReceivedText(const std::string& text) {
  // The own call is read again for each text, because the settings field may have changed since
  // the last one.
  spotter_.SetMyCall(MyCall());
  spotter_.Feed(text);
  const std::optional<std::string> best = spotter_.Best();
  // A call already standing in the panel is not offered again.
  if (best && QString::fromStdString(*best) == panel_->fields().call) {
    panel_->setCandidate(std::nullopt);
    return;
  }
  panel_->setCandidate(best ? std::optional<QString>(QString::fromStdString(*best)) : std::nullopt);
}

void QsoDesk::OnDoubleClick(const QString& word) {
  if (word.isEmpty()) return;
  const std::string bytes = ToCp1251(word);
  // A call heard in Russian mode is Cyrillic: its Latin twin goes in, letter by Morse letter.
  const std::optional<std::string> call = CallSignOf(bytes);
  const std::optional<std::string> latin = LatinByMorse(bytes);
  // Tried in order: a call sign recognised in the word, its Latin twin, and last the word as
  // clicked, so a click on any word puts something in the field.
  panel_->setCall(call ? QString::fromStdString(*call) : latin ? QString::fromStdString(*latin) : word);
  panel_->setCandidate(std::nullopt);
  OpenPanel();
}

bool QsoDesk::LogContact() {
  const QsoPanelFields fields = panel_->fields();
  if (fields.call.isEmpty()) {
    panel_->setStatus(QStringLiteral("Нет позывного"), true);
    return false;
  }
  if (OpenLog() == nullptr) {
    panel_->setStatus(QStringLiteral("Журнал связей не открыт: запись осталась в окне"), true);
    return false;
  }
  QsoRecord record;
  record.call = fields.call.toStdString();
  record.endUtc = Now();
  // Without a noted start the contact begins and ends at the same second, as both fields share one
  // reading of the clock.
  record.startUtc = contactStart_.value_or(record.endUtc);
  record.rstSent = fields.rstSent.toStdString();
  record.rstReceived = fields.rstReceived.toStdString();
  record.name = fields.name.toStdString();
  record.qth = fields.qth.toStdString();
  record.comment = fields.note.toStdString();
  record.stationCall = MyCall();
  record.serialSent = serialSent_;
  // Asked for at each logging rather than kept, since Station destroys and replaces its client
  // when another rig is chosen.
  const RigClient* rig = options_.rig ? options_.rig() : nullptr;
  if (rig != nullptr && rig->Snapshot()->state == RigState::Ok) {
    record.frequencyHz = rig->Snapshot()->frequencyHz;
    record.band = std::string(BandOfFrequency(record.frequencyHz));
  } else if (const std::optional<QString> band = mainWindow_.selectedBand()) {
    // Without a working rig the frequency comes from the band list's entry for the selected band.
    // If no band is selected or it has no entry, the record keeps its initial frequency and band.
    if (const std::optional<BandFrequency> picked = BandListFrequency(ToCp1251(*band))) {
      record.frequencyHz = picked->hz;
      record.band = std::string(picked->band);
    }
  }
  // The journal's lines made since the contact began, newest first, as long as the journal was
  // not emptied or reopened meanwhile.
  const Journal& journal = core_.journal();
  if (contactStart_ && journal.size() >= journalMark_) {
    for (std::size_t i = 0; i < journal.size() - journalMark_; ++i) {
      if (i > 0) record.journalLines += "\r\n";
      record.journalLines += Cp1251ToUtf8(journal.line(i));
    }
  }
  const FileResult<std::int64_t> added = log_->Add(record);
  if (!added) {
    // The contact stays in the window for another try once there is room.
    panel_->setStatus(
        QStringLiteral("Не записано, запись осталась в окне: ") + QString::fromStdString(added.error().message), true);
    return false;
  }
  panel_->setStatus(QStringLiteral("Записано: ") + fields.call, false);
  // The panel and the spotter are cleared after the record is stored, not before, so a failed
  // write loses nothing that was typed.
  panel_->clearContact();
  spotter_.Clear();
  panel_->setCandidate(std::nullopt);
  ShowRecent();
  return true;
}

void QsoDesk::ShowRecent() {
  // log_ must be open here; OpenLog and LogContact see to that. When the query fails, the list
  // already shown stays.
  const FileResult<std::vector<QsoRecord>> recent = log_->Recent(kRecentContacts);
  if (!recent) return;
  QStringList lines;
  for (const QsoRecord& r : *recent) {
    QString line = DateTimeText(r.startUtc) + QLatin1Char(' ') + QString::fromStdString(r.call);
    // A contact logged without a frequency shows its band alone.
    if (r.frequencyHz > 0) line += QLatin1Char(' ') + QString::fromStdString(MegahertzText(r.frequencyHz));
    line += QLatin1Char(' ') + QString::fromStdString(r.band) + QLatin1Char(' ') + QString::fromStdString(r.rstSent) +
            QLatin1Char('/') + QString::fromStdString(r.rstReceived);
    if (!r.name.empty()) line += QLatin1Char(' ') + QString::fromStdString(r.name);
    lines.push_back(line);
  }
  panel_->setRecent(lines);
}

}  // namespace didada
