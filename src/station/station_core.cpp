/*
 * Turns what the operator, the paddle and the worker thread do into calls on the keyer, the
 * journal and the view. Text to send goes as a pattern to the keyers and the signal line, then to
 * the journal. Received signs come from the worker through a queue and a wake; OnWake drains them
 * into the receive line, which is journaled at a word gap, unless a look-back decoder supplies
 * whole texts instead. All these paths meet in AppendJournalEntry, which stamps a line, shows it
 * and gives it to the recovery file before the journal. The language mode is shared by sending and
 * receiving, as a journaled text may switch it to Russian.
 */
#include "station/station_core.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files/data_files.hpp"
#include "journal/journal_file.hpp"
#include "receive/sign_table.hpp"
#include "settings/settings_file.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"
#include "text/upper_case.hpp"
#include "transmit/language_switch.hpp"
#include "transmit/transmit_code_table.hpp"
#include "transmit/wpm.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kStartupText = "Э"_w;
constexpr std::string_view kStoppedEntry = " [стоп]"_w;
constexpr std::string_view kJournalNotOpened = "Журнал не открыт: "_w;
constexpr std::string_view kJournalNotSaved = "Журнал не сохранен: "_w;
constexpr std::string_view kSettingsNotSaved = "Установки не сохранены: "_w;
constexpr std::string_view kRecoveryFailed = "Файл восстановления журнала: "_w;
constexpr std::string_view kKeyReleasedOnStall =
    "Ключ отпущен: цикл станции не отвечал. Передача остановлена до следующего текста."_w;
constexpr std::string_view kKeyLogNotWritten = "Запись работы ключа в файл прервана: "_w;
constexpr std::string_view kKeyLogIncomplete = "Запись работы ключа неполна, потеряно записей: "_w;

// The file layer reports its reasons in UTF-8; the view takes Windows-1251.
std::string Reason(std::string_view prefix, const std::string& utf8Reason) {
  return std::string(prefix) + Utf8ToCp1251Dropping(utf8Reason);
}

}  // namespace

void StationCore::Sink::OnReceiveEvent(ReceiveEvent event) {
  // Pushed before the wake is raised: OnWake acknowledges the wake first and drains after, so an
  // event that comes during a drain leaves a fresh wake behind it and is not stranded in the
  // queue.
  core_.receiveEvents_.Push(event);
  core_.wake_.Request();
}

StationCore::StationCore(StationView& view, std::filesystem::path dataDir) : view_(view), dataDir_(std::move(dataDir)) {
  settings_.onCaptionChanged = [this](int n, const std::string& text) { view_.ShowKeyCaption(n, text); };
  // Runs on the worker at the keyer's unit ticks, so it does no more than raise the wake; the
  // signal line itself is redrawn by RefreshLines on the GUI thread.
  keyer_.SetUnitTickListener([this] { wake_.Request(); });
}

void StationCore::LoadSettings() { SettingsFile::load(SettingsPath(), settings_); }

// Hands on what the check boxes last said: until a box is clicked, the keyer control and the
// working frequency learn its state from here.
void StationCore::InitialiseModes() {
  keyerControl_.OnModeInitialisation(txAuto_);
  ShowTxSpeed();
  workingFrequency_.TakeOverSource(freqAuto_);
}

void StationCore::OnSecondGate(std::int64_t loopRate) {
  // A source that measures nothing gives nullopt, which keeps the value shown so far; with a rig
  // the frequency comes from StampText when a line is journaled.
  workingFrequency_.SetMeasured(frequencySource_->TakeMeasurement(settings_));
  keyerControl_.SetLoopRate(loopRate);
  if (const auto speed = receiver_.OnSecondGate(loopRate)) view_.ShowReceivedSpeed(*speed);
}

void StationCore::SendStartupText() { SendText(std::string(kStartupText)); }

void StationCore::OpenJournalAtStart() {
  // The file comes first: reading it replaces journal_ as a whole, and entries put back before
  // that would be lost with the old contents.
  ReadJournalFile();
  OfferLeftOver();
}

void StationCore::PollFunctionKeys(const std::array<bool, 12>& held) {
  for (const int index : functionKeys_.Poll(held)) AppendStoredText(index + 1);
}

void StationCore::ClockTick(const LocalReading& now) {
  // The time zone is read from the settings at every tick, so a zone typed or taken from the
  // advice counts from the next second on.
  clock_.Tick(now, settings_.fieldText(SettingsField::TimeZone));
  view_.ShowClock(clock_.GreenwichText(), clock_.LocalText());
}

void StationCore::CheckGreenwichClock(const ClockReadings& now) {
  std::optional<GreenwichAdvice> advice = CheckGreenwich(now, settings_.fieldText(SettingsField::TimeZone));
  const std::string shown = greenwichAdvice_ ? greenwichAdvice_->text : std::string();
  // Replaced even when its text is the same, so that TakeGreenwichAdvice applies the zone of the
  // latest check. The view is called only on a change of text; an empty text takes the advice
  // away.
  greenwichAdvice_ = std::move(advice);
  const std::string text = greenwichAdvice_ ? greenwichAdvice_->text : std::string();
  if (text != shown) view_.ShowGreenwichAdvice(text);
}

void StationCore::TakeGreenwichAdvice() {
  if (!greenwichAdvice_) return;
  // Copied out before the reset, which destroys the advice that holds it.
  const std::string zone = greenwichAdvice_->timeZoneText;
  greenwichAdvice_.reset();
  settings_.setFieldText(SettingsField::TimeZone, zone);
  view_.ShowGreenwichAdvice({});
}

void StationCore::SendTypedText(std::string_view typed) { SendText(UpperCaseTypingText(typed)); }

void StationCore::SendText(const std::string& text) {
  SendPattern(MakeKeyPattern(text));
  JournalText(text);
}

// Lifts a stall's hold before anything is queued, and lets the next stall be reported again. The
// pattern is moved into the signal line last, since both keyers read it first.
void StationCore::SendPattern(std::string pattern) {
  // The operator sends again after a stall: the loop keys from here on.
  if (keyHold_ != nullptr) keyHold_->Release();
  stallShown_ = false;
  if (ownTimingKeyer_ != nullptr) ownTimingKeyer_->Send(pattern);
  const SendResult sent = keyer_.Send(pattern);
  signalLine_.OnSend(sent, std::move(pattern));
}

void StationCore::SetOwnTimingKeyer(TextKeyer* keyer) {
  ownTimingKeyer_ = keyer;
  // The speed is given at once: otherwise a newly plugged-in keyer would hear of it only at the
  // operator's next speed change.
  if (keyer != nullptr) keyer->SetWpm(WpmForSpeedIndex(keyerControl_.SpeedIndex()));
}

// Progress and the units left are read before anything is stopped, because OnDropped changes what
// the signal line counts as left. With nothing left there was no cut: the keyers are still
// stopped, but no entry is made.
void StationCore::StopSending() {
  const KeyerProgress progress = keyer_.Progress();
  const bool cut = signalLine_.UnitsLeft(progress) > 0;
  if (ownTimingKeyer_ != nullptr) ownTimingKeyer_->Stop();
  signalLine_.OnDropped(keyer_.Stop());
  // Empty at once: the worker empties KeyQueue at its next pass, and nothing of it is keyed.
  if (cut && progress.anyUnitKeyed) view_.ShowSignalLine({});
  // Goes past JournalText on purpose of its effect: the Russian letters of this entry are not
  // checked, so a stop cannot change the language mode.
  if (cut) AppendJournalEntry(std::string(kStoppedEntry));
}

// Key 1 gives the call sign, key 2 the general call, keys from 3 their own text field. The text is
// added to the typing line, not sent.
void StationCore::AppendStoredText(int key) {
  SettingsField field = SettingsField::CallSign;
  if (key == 2) field = SettingsField::GeneralCall;
  if (key >= 3) field = KeyTextField(key);
  view_.AppendTypingText(settings_.fieldText(field));
}

void StationCore::SetOperatorReceiveText(std::string text) {
  // Noted as already shown, so the next refresh does not repaint the operator's own typing over
  // itself. It must be copied before the move below.
  shownReceiveLine_ = text;
  receiveLine_.SetOperatorText(std::move(text));
}

void StationCore::OnSpeedChange(int speedIndex) {
  keyerControl_.OnSpeedChange(speedIndex);
  if (ownTimingKeyer_ != nullptr) ownTimingKeyer_->SetWpm(WpmForSpeedIndex(keyerControl_.SpeedIndex()));
  ShowTxSpeed();
}

void StationCore::OnTxAutoChange(bool checked) {
  txAuto_ = checked;
  keyerControl_.OnAutoChange(checked);
}

void StationCore::OnFreqAutoChange(bool checked) {
  freqAuto_ = checked;
  workingFrequency_.TakeOverSource(checked);
}

void StationCore::OnLanguageBoxClicked(bool checked) {
  SetLanguage(checked ? LanguageMode::Russian : LanguageMode::English);
}

void StationCore::PickBand(std::optional<std::string> band) { workingFrequency_.SelectBand(std::move(band)); }

void StationCore::OpenJournal() {
  if (MayDiscardJournal()) ReadJournalFile();
}

void StationCore::ReadJournalFile() {
  // Read into a fresh journal first: a file that exists but cannot be read is reported and
  // leaves the entries as they are.
  Journal loaded;
  // The qualified name picks the file layer's function, not the member OpenJournal, which would
  // ask the operator first.
  const FileResult<JournalOpened> opened = didada::OpenJournal(JournalPath(), loaded);
  if (!opened) {
    view_.ShowError(Reason(kJournalNotOpened, opened.error().message));
    return;
  }
  if (*opened == JournalOpened::Missing) {
    // What is here now counts as opened: a later save writes it as it is. It is on no disk
    // yet, so the recovery file keeps it until that save.
    journal_.MarkOpened();
    return;
  }
  journal_ = std::move(loaded);
  // The recovery file kept the entries that have just been replaced; left there, they would be
  // offered again at the next start.
  ForgetRecovery();
  ShowWholeJournal();
}

// The recovery file is forgotten only after a successful write, so a failed save leaves the
// entries covered. A changed size means lines from the file were merged in, and the view needs the
// whole journal again.
bool StationCore::SaveJournal() {
  // Saved before the start-up open, the file's lines are merged under the entries.
  const std::size_t before = journal_.size();
  if (const FileResult<void> saved = didada::SaveJournal(JournalPath(), journal_); !saved) {
    view_.ShowError(Reason(kJournalNotSaved, saved.error().message));
    return false;
  }
  ForgetRecovery();
  if (journal_.size() != before) ShowWholeJournal();
  return true;
}

void StationCore::ClearJournal() {
  if (!MayDiscardJournal()) return;
  journal_.Clear();
  ForgetRecovery();
  ShowWholeJournal();
}

bool StationCore::ConfirmLeave() {
  // Comes before the question: the flushed text becomes a journal entry, so the operator is asked
  // about it too.
  FlushReceiveLine();
  if (!MayDiscardJournal()) return false;
  // Нет: what the recovery file holds was given up on purpose.
  ForgetRecovery();
  return true;
}

bool StationCore::MayDiscardJournal() {
  if (!journal_.unsaved()) return true;
  switch (view_.AskSaveJournal()) {
    case SaveAnswer::Save:
      // A failed save counts as a refusal, so the caller keeps the entries instead of dropping
      // what reached no disk.
      return SaveJournal();
    case SaveAnswer::Discard:
      return true;
    case SaveAnswer::Cancel:
      return false;
  }
  // Reached only by a value outside the three answers; the entries are then kept.
  return false;
}

bool StationCore::SaveSettings() {
  const FileResult<void> saved = SettingsFile::save(SettingsPath(), settings_);
  if (saved) return true;
  view_.ShowError(Reason(kSettingsNotSaved, saved.error().message));
  return false;
}

void StationCore::OpenRecovery() {
  FileResult<std::unique_ptr<JournalRecovery>> opened = JournalRecovery::Open(JournalPath());
  if (!opened) {
    // A null recovery_ is how the other methods know to go on without the file.
    recovery_.reset();
    ReportRecoveryFailure(opened.error().message);
    return;
  }
  recovery_ = std::move(*opened);
}

void StationCore::OfferLeftOver() {
  if (!recovery_ || recovery_->leftOver().empty()) return;
  if (!view_.AskPutBackJournal(recovery_->leftOver().size())) {
    recovery_->DiscardLeftOver();
    return;
  }
  // On a failure the journal is untouched and the entries stay for the next start.
  if (const FileResult<void> putBack = recovery_->PutBack(journal_); !putBack)
    ReportRecoveryFailure(putBack.error().message);
  ShowWholeJournal();
}

void StationCore::ForgetRecovery() {
  if (!recovery_) return;
  if (const FileResult<void> forgotten = recovery_->Forget(); !forgotten)
    ReportRecoveryFailure(forgotten.error().message);
}

void StationCore::ReportRecoveryFailure(const std::string& utf8Reason) {
  // One flag serves opening, putting back, appending and forgetting, and it is not cleared: after
  // the first message later failures stay silent, or a full disk would raise one at every entry.
  if (recoveryFailureShown_) return;
  recoveryFailureShown_ = true;
  view_.ShowError(Reason(kRecoveryFailed, utf8Reason));
}

// `stalls` is a running total. With 2 seen, a 3 is reported; a 4 before the next send is noted but
// not shown; after that send the message needs a 5.
void StationCore::OnStalls(std::uint64_t stalls) {
  if (stalls <= stallsSeen_) return;
  stallsSeen_ = stalls;
  if (stallShown_) return;
  stallShown_ = true;
  view_.ShowError(std::string(kKeyReleasedOnStall));
}

void StationCore::OnKeyLogProblems(std::uint64_t lostRecords, int writeError) {
  if (writeError != 0 && !keyLogErrorShown_) {
    keyLogErrorShown_ = true;
    view_.ShowError(Reason(kKeyLogNotWritten, FileReasonText(writeError)));
  }
  if (lostRecords != 0 && !keyLogLossShown_) {
    keyLogLossShown_ = true;
    view_.ShowError(std::string(kKeyLogIncomplete) + std::to_string(lostRecords));
  }
}

void StationCore::DrainPaddle() {
  // The break-in is handled first, so the stop entry of the cut text stands in the journal ahead
  // of what the paddle sent.
  if (keying_.TakeBreakIn()) StopSending();
  // Elements gather in paddleSign_ until LetterGap turns them into a letter: Dot, Dash, LetterGap
  // looks up "#$". Word gaps add spaces, and the text is journaled as one entry at End, without
  // trailing spaces; an empty one is skipped.
  paddleSigns_.Drain([&](HandSign sign) {
    switch (sign) {
      case HandSign::Dot:
        paddleSign_ += '#';
        break;
      case HandSign::Dash:
        paddleSign_ += '$';
        break;
      case HandSign::LetterGap:
        // A sign no row holds stays framed, as in a received text.
        if (const auto letter = FindSign(paddleSign_, languageMode_)) {
          paddleText_ += *letter;
        } else {
          paddleText_ += "_" + paddleSign_ + "_";
        }
        paddleSign_.clear();
        break;
      case HandSign::WordGap:
        paddleText_ += ' ';
        break;
      case HandSign::End:
        while (!paddleText_.empty() && paddleText_.back() == ' ') paddleText_.pop_back();
        if (!paddleText_.empty()) JournalText(paddleText_);
        paddleText_.clear();
        break;
    }
  });
}

std::optional<std::int64_t> StationCore::OnWake(std::int64_t nowNs) {
  DrainPaddle();
  // The paddle is drained at every call, the rest once a frame. With a frame of 16,666,667 ns and
  // the last drain 5,000,000 ns ago, the caller is told to come back in 11,666,667 ns.
  if (drainNs_ && nowNs - *drainNs_ < frameNs_) return *drainNs_ + frameNs_ - nowNs;
  drainNs_ = nowNs;
  wake_.Acknowledge();
  // While this is set ShowReceiveLine paints nothing, so a drain of many pieces costs at most one
  // repaint, made by RefreshLines under its own pacing.
  pacedDrain_ = true;
  DrainReceiveEvents();
  pacedDrain_ = false;
  std::optional<std::int64_t> wait = RefreshLines(nowNs);
  // A word or a text of the look-back decoder closes in a pause, when no edge wakes this.
  if (soundDecoder_ && soundDecoder_->Busy()) {
    // The shorter wait wins: a repaint due in 10 ms stays at 10 ms, while no wait at all becomes
    // the 40 ms of kPumpNs.
    wait = std::min(wait.value_or(SoundDecoder::kPumpNs), SoundDecoder::kPumpNs);
  } else if (soundDecoder_) {
    // Idle, it still takes the detector's envelope as it comes.
    wait = std::min(wait.value_or(SoundDecoder::kIdlePumpNs), SoundDecoder::kIdlePumpNs);
  }
  return wait;
}

void StationCore::SetSoundDecode(DecodeFeed* feed, const LookbackOptions& options) {
  if (soundDecoder_) {
    soundDecoder_->Finish();
    JournalSoundTexts();
    // Whatever Finish did not close as a text is still in the decoder's line; it is journaled as a
    // received word before the decoder goes.
    receiveLine_.SetOperatorText(soundDecoder_->LineText());
    if (!receiveLine_.Text().empty()) ReceiveWord();
  }
  // The old decoder is destroyed before the new one is built, so two of them do not hold the same
  // feed at once.
  soundDecoder_.reset();
  if (feed != nullptr) soundDecoder_ = std::make_unique<SoundDecoder>(*feed, options, languageMode_);
}

bool StationCore::DrainSoundDecoder(std::int64_t nowNs) {
  // The receiver only times the loop here; its reading of the same edges is not shown.
  receiveEvents_.Drain([](ReceiveEvent) {});
  // Brings a switch made by the operator or a sent text to the decoder before it decodes. A
  // difference found after Pump is therefore the decoder's own switch, which JournalSoundTexts
  // takes over.
  if (soundDecoder_->Mode() != languageMode_) soundDecoder_->SetMode(languageMode_);
  const bool changed = soundDecoder_->Pump(nowNs);
  JournalSoundTexts();
  if (!changed) return false;
  receiveLine_.SetOperatorText(soundDecoder_->LineText());
  return true;
}

// Splits the closed texts at their newlines: "AB\nCD\n" gives "AB" from 0 to 2 and "CD" from 3 to
// 5, and ends at 6. It relies on the last text ending in a newline too; without one, end + 1 would
// wrap to 0 and the loop would start over.
void StationCore::JournalSoundTexts() {
  std::string closed = soundDecoder_->TakeClosed();
  for (std::size_t start = 0; start < closed.size();) {
    const std::size_t end = closed.find('\n', start);
    const std::string text = TranslateReceivedText(closed.substr(start, end - start), switches_);
    // The switch to Russian comes from the decoder, from a clean sign only.
    AppendJournalEntry(text);
    if (onReceivedText) onReceivedText(text);
    start = end + 1;
  }
  if (soundDecoder_->Mode() != languageMode_) SetLanguage(soundDecoder_->Mode());
  receiveLine_.SetOperatorText(soundDecoder_->LineText());
  ShowReceiveLine();
}

void StationCore::DrainReceiveEvents() {
  if (soundDecoder_) {
    DrainSoundDecoder(paintClock_());
    return;
  }
  bool lineChanged = false;
  receiveEvents_.Drain([&](ReceiveEvent event) {
    if (event == ReceiveEvent::WordGap) {
      // Shows the pieces of this word before ReceiveWord empties the line; otherwise an unpaced
      // drain would skip its last signs.
      if (lineChanged) ShowReceiveLine();
      lineChanged = false;
      ReceiveWord();
      return;
    }
    receiveLine_.AppendPiece(PieceText(event), languageMode_);
    lineChanged = true;
  });
  if (lineChanged) ShowReceiveLine();
}

std::optional<std::int64_t> StationCore::RefreshLines(std::int64_t nowNs) {
  std::optional<std::int64_t> wait;
  const auto holdUntil = [&](std::int64_t dueNs) {
    if (!wait || dueNs - nowNs < *wait) wait = dueNs - nowNs;
  };
  if (signalPaintNs_ && nowNs - *signalPaintNs_ < frameNs_) {
    holdUntil(*signalPaintNs_ + frameNs_);
  } else if (const auto text = signalLine_.TextFor(keyer_.Progress(), kSignalLineUnits)) {
    view_.ShowSignalLine(*text);
    signalPaintNs_ = nowNs;
  }
  if (receiveLine_.Text() != shownReceiveLine_) {
    if (nowNs < receivePaintDueNs_) {
      holdUntil(receivePaintDueNs_);
    } else {
      const std::int64_t tookNs = PaintReceiveLine();
      // A repaint of 2 ms sets the next one 38 ms after nowNs; one of 0.5 ms gives 9.5 ms, less
      // than a default frame, so the frame's 16.7 ms apply.
      receivePaintDueNs_ = nowNs + std::max(frameNs_, kReceivePaintShare * tookNs);
    }
  }
  return wait;
}

void StationCore::FlushReceiveLine() {
  // Events still queued may belong to the last word, so they are drained before the line is taken.
  DrainReceiveEvents();
  if (soundDecoder_) {
    soundDecoder_->Finish();
    JournalSoundTexts();
  }
  if (!receiveLine_.Text().empty()) ReceiveWord();
}

void StationCore::ReceiveWord() {
  // Taking the text empties the line. Translation comes before the journal, so the check for
  // Russian letters sees the translated text, as does the observer.
  const std::string text = TranslateReceivedText(receiveLine_.TakeText(), switches_);
  JournalText(text);
  if (onReceivedText) onReceivedText(text);
  ShowReceiveLine();
}

void StationCore::JournalText(const std::string& text) {
  AppendJournalEntry(text);
  if (HasRussianSwitchLetter(text)) SetLanguage(LanguageMode::Russian);
}

void StationCore::AppendJournalEntry(const std::string& text) {
  std::string frequency = workingFrequency_.Text();
  if (freqAuto_) {
    // An empty stamp is an answer too and replaces the text, leaving the entry without a
    // frequency; only nullopt keeps the last gate's value.
    if (std::optional<std::string> stamped = frequencySource_->StampText()) frequency = std::move(*stamped);
  }
  std::string line = JournalEntry(text, frequency, clock_.GreenwichText());
  view_.ShowJournalLine(line);
  // Flushed to disk before the entry counts, for the ways out that cannot ask.
  if (recovery_) {
    // A failed append is reported but does not stop the entry, which still goes into the journal
    // below.
    if (const FileResult<void> appended = recovery_->Append(line); !appended)
      ReportRecoveryFailure(appended.error().message);
  }
  journal_.Append(std::move(line));
}

void StationCore::SetLanguage(LanguageMode mode) {
  languageMode_ = mode;
  view_.ShowLanguage(mode);
}

void StationCore::ShowReceiveLine() {
  if (!pacedDrain_) static_cast<void>(PaintReceiveLine());
}

std::int64_t StationCore::PaintReceiveLine() {
  // Compares with what the view last got, the operator's own text included. An unchanged line
  // returns 0, so the next repaint is held back by one frame at most.
  if (receiveLine_.Text() == shownReceiveLine_) return 0;
  shownReceiveLine_ = receiveLine_.Text();
  const std::int64_t startNs = paintClock_();
  view_.ShowReceiveLine(shownReceiveLine_);
  return paintClock_() - startNs;
}

void StationCore::ShowTxSpeed() { view_.ShowTxSpeed(keyerControl_.TxSpeed()); }

void StationCore::ShowWholeJournal() {
  std::vector<std::string> lines;
  lines.reserve(journal_.size());
  for (std::size_t i = 0; i < journal_.size(); ++i) lines.push_back(journal_.line(i));
  view_.ShowJournal(lines);
}

std::filesystem::path StationCore::SettingsPath() const { return SettingsFilePath(dataDir_); }
std::filesystem::path StationCore::JournalPath() const { return JournalFilePath(dataDir_); }

}  // namespace didada
