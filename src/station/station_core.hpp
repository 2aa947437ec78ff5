#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal.hpp"
#include "journal/journal_recovery.hpp"
#include "loop/event_queue.hpp"
#include "loop/key_hold.hpp"
#include "loop/loop_clock.hpp"
#include "loop/pass_counter.hpp"
#include "loop/wake_flag.hpp"
#include "paddle/paddle_keyer.hpp"
#include "port/text_keyer.hpp"
#include "receive/receive_event.hpp"
#include "receive/receive_line.hpp"
#include "receive/receiver.hpp"
#include "settings/greenwich_check.hpp"
#include "settings/greenwich_clock.hpp"
#include "settings/station_settings.hpp"
#include "settings/working_frequency.hpp"
#include "station/frequency_source.hpp"
#include "station/sound_decoder.hpp"
#include "station/station_keying.hpp"
#include "station/station_view.hpp"
#include "text/language_mode.hpp"
#include "translate/translate.hpp"
#include "transmit/function_keys.hpp"
#include "transmit/keyer.hpp"
#include "transmit/keyer_control.hpp"
#include "transmit/signal_line.hpp"

namespace didada {

// The station's state and rules, without a window: settings, journal, Greenwich clock, working
// frequency, keyer control and the signal line, the receive line and the drain of the
// receiver's events, the language mode and the translation switches. It owns the blocks the
// station loop runs (receiver, keyer, counters) and the wake the worker raises; the loop, its
// port and its thread belong to the caller. Every operation runs on the GUI thread and reports
// through the view; only the receiver sink, the keyer's unit ticks and the counters are touched
// by the worker, and those never wait for this thread.
class StationCore {
 public:
  // The signal line is 760 pixels wide: two pixels a digit is narrower than any font the
  // operator's theme could pick, so it never shows more units than this.
  static constexpr std::size_t kSignalLineUnits = 380;
  // A screen at 60 Hz; the Qt shell sets the real rate.
  static constexpr std::int64_t kDefaultFrameNs = 16'666'667;
  // The receive line waits this many times as long as its last repaint took: its repaints
  // then take at most a twentieth of the GUI thread.
  static constexpr std::int64_t kReceivePaintShare = 19;

  StationCore(StationView& view, std::filesystem::path dataDir);
  StationCore(const StationCore&) = delete;
  StationCore& operator=(const StationCore&) = delete;

  // The blocks the station loop runs on the worker thread.
  Receiver& receiver() { return receiver_; }
  Keyer& keyer() { return keyer_; }
  PaddleKeyer& paddle() { return paddle_; }
  // The key line as the loop runs it: the text keyer and the paddle together.
  StationKeying& keying() { return keying_; }
  FrequencyCounter& frequencyCounter() { return frequencyCounter_; }
  PassCounter& passCounter() { return passCounter_; }
  // Readable when the worker has handed something over; then call OnWake.
  const WakeFlag& wake() const { return wake_; }

  // Where the measured frequency comes from; the pulse counter until another is plugged in.
  // `source` must outlive the core or be replaced first.
  void SetFrequencySource(FrequencySource& source) { frequencySource_ = &source; }
  // A keyer with its own timing the port is (a WinKeyer): every send, Stop and speed change
  // goes to it as well; null for none. It must outlive the core or be replaced first.
  void SetOwnTimingKeyer(TextKeyer* keyer);
  // Back to the frequency counter's own pulses, as without a rig.
  void UsePulseFrequency() { frequencySource_ = &pulseFrequency_; }
  // A sound port's hand-over to the look-back decoder: from now on the receive line and the
  // journal take its texts, and the receiver's events (it still times the loop) are dropped;
  // null: back to the receiver. A text still open goes to the journal first. `feed` must
  // outlive the decoding or be replaced first.
  void SetSoundDecode(DecodeFeed* feed, const LookbackOptions& options = {});
  bool SoundDecoding() const { return soundDecoder_ != nullptr; }
  // Shortest time between two repaints of the receive and signal lines, in nanoseconds.
  void SetScreenFrame(std::int64_t frameNs) { frameNs_ = frameNs; }

  // --- The timed actions of the start-up and of every second.
  void LoadSettings();
  void InitialiseModes();
  // `loopRate`: station-loop passes per second over the gate that has just closed.
  void OnSecondGate(std::int64_t loopRate);
  void SendStartupText();  // "Э": keyed and journaled, it sets Russian mode
  // The 2.6 s open: reads the journal file without asking, then offers back what an earlier
  // run left unsaved in the recovery file.
  void OpenJournalAtStart();
  void PollFunctionKeys(const std::array<bool, 12>& held);
  void ClockTick(const LocalReading& now);
  // Once a second: the Greenwich text held against the system's UTC; the advice shown (or
  // taken away) when it changes.
  void CheckGreenwichClock(const ClockReadings& now);
  // The operator took the advice: "ЧасПояс" is set to it, as if typed (saved with the others
  // when leaving by ВЫХОД).
  void TakeGreenwichAdvice();

  // --- The operator.
  // A typed line as entered: upper-cased, then sent.
  void SendTypedText(std::string_view typed);
  // The send path: MakeKeyPattern → the keyer and the signal line, then the journal. The text is
  // Windows-1251 and already upper-cased.
  void SendText(const std::string& text);
  // The two halves of the send path, for texts whose pattern is built elsewhere (a logger's
  // prosigns, a tune): a KeyPattern to the keyer and the signal line, and a sent text
  // (Windows-1251) to the journal.
  void SendPattern(std::string pattern);
  void JournalSentText(const std::string& text) { JournalText(text); }
  // Units of everything sent that are still to be keyed; 0 once the keyer has taken the last.
  std::size_t UnitsLeftToKey() const { return signalLine_.UnitsLeft(keyer_.Progress()); }
  // Ends the transmission: nothing still queued or pending is keyed, the key goes up at the
  // worker's next pass and the signal line empties; PTT follows the key as after any text.
  // When something was cut, the journal records it with a short entry after the text's own.
  void StopSending();
  void AppendStoredText(int key);  // 1..12
  void SetOperatorReceiveText(std::string text);
  void OnSpeedChange(int speedIndex);
  void OnTxAutoChange(bool checked);
  // The operator's preferences for the signs: weight (the dah over the dit) and the overall
  // speed in WPM the gaps are stretched to (0: none).
  void SetKeyerShape(double weight, double overallWpm) { keyerControl_.SetShape(weight, overallWpm); }
  void OnFreqAutoChange(bool checked);
  void OnLanguageBoxClicked(bool checked);  // checked = Russian
  void SetQCode(bool on) { switches_.qCode = on; }
  void SetAbbreviations(bool on) { switches_.abbreviations = on; }
  // The preference for Q-codes heard in Russian mode (off by default).
  void SetQCodesInRussian(bool on) { switches_.qCodesInRussian = on; }
  // The band the operator picked from the list, or none once a text was typed over it.
  void PickBand(std::optional<std::string> band);
  // "Открыть ЖУРНАЛ" and "Удалить записи": with unsaved entries the operator is asked first.
  void OpenJournal();
  // "Сохранить ЖУРНАЛ"; false (after showing the error) when the file was not written.
  bool SaveJournal();
  void ClearJournal();
  // ВЫХОД and the close box: a received text still in the receive line goes to the journal,
  // then, with unsaved entries, the operator is asked. True: the station may end.
  bool ConfirmLeave();
  // "ВЫХОД": false (after showing the error) when the settings could not be written.
  bool SaveSettings();

  // --- What keeps the entries and the transmitter safe.
  // The recovery file next to the journal, opened before the first entry is made; a failure
  // is reported once and the station runs on without it.
  void OpenRecovery();
  // The stall guard's hold of the station loop: set by the guard, cleared here by the
  // operator's next send. `hold` must outlive the core or be replaced first; null for none.
  void SetKeyHold(KeyHold* hold) { keyHold_ = hold; }
  // The one-second gate's look at the stall guard: `stalls` caught so far. The operator is
  // told once until the next send lifts the hold.
  void OnStalls(std::uint64_t stalls);
  // The one-second gate's look at the key log: each kind of problem is reported once.
  // `writeError` is an errno, 0 for none.
  void OnKeyLogProblems(std::uint64_t lostRecords, int writeError);

  // --- The worker's hand-over.
  // The wake is readable: acknowledges it, drains the receiver's events and refreshes the
  // receive line and the signal line — at most once a screen frame: at the fastest speeds
  // pieces come every millisecond, and nothing shows them sooner than the next frame. Returns
  // when (nanoseconds from nowNs) OnWake must run again because a drain or a repaint was held
  // back; a held-back drain leaves the wake unacknowledged (the descriptor stays readable and
  // the worker writes no more wakes meanwhile), so the caller stops watching it until then.
  std::optional<std::int64_t> OnWake(std::int64_t nowNs);
  // The clock a receive-line repaint and the sound decoding are timed by (CLOCK_MONOTONIC
  // nanoseconds, GUI thread): MonotonicNowNs unless a test gives a manual one.
  void SetPaintClock(std::function<std::int64_t()> nowNs) { paintClock_ = std::move(nowNs); }
  // Every queued receiver event in order: pieces extend the receive line, a word gap hands
  // the whole line to the journal; the receive line is shown at once.
  void DrainReceiveEvents();
  // Shows the receive line and KeyQueue as the keyer last reported it, where they changed.
  // Each line is held back while its last repaint is less than one frame old, and the receive
  // line also for kReceivePaintShare times as long as its last repaint took (laying out and
  // painting a line of thousands of characters takes milliseconds, and a standard 7-unit word
  // gap never empties it). Returns the wait before the next try when something was held back.
  std::optional<std::int64_t> RefreshLines(std::int64_t nowNs);
  // A received text still in the receive line goes to the journal, as at a word gap; for
  // the end of the program.
  void FlushReceiveLine();
  // The paddle's hand-over: a break-in stops the text; each hand-sent word is journaled as a
  // typed text is. OnWake runs it first.
  void DrainPaddle();

  // --- State, for the shell and for tests.
  StationSettings& settings() { return settings_; }
  const Journal& journal() const { return journal_; }
  LanguageMode languageMode() const { return languageMode_; }
  const std::string& receiveLineText() const { return receiveLine_.Text(); }
  const std::string& greenwichText() const { return clock_.GreenwichText(); }
  int speedIndex() const { return keyerControl_.SpeedIndex(); }

  // Observer of every received text (Windows-1251) right after it is journaled.
  std::function<void(const std::string& text)> onReceivedText;

 private:
  class Sink final : public ReceiveSink {
   public:
    explicit Sink(StationCore& core) : core_(core) {}
    void OnReceiveEvent(ReceiveEvent event) override;  // worker thread

   private:
    StationCore& core_;
  };

  // Every text on its way to the journal: journaled first, then checked for the letters that
  // switch to Russian.
  void JournalText(const std::string& text);
  void AppendJournalEntry(const std::string& text);
  void SetLanguage(LanguageMode mode);
  void ReceiveWord();
  // The look-back decoder's texts to the journal and its line to the receive line; true when
  // the line changed.
  bool DrainSoundDecoder(std::int64_t nowNs);
  void JournalSoundTexts();
  // Shows the receive line where it changed, unless a paced drain is running (RefreshLines
  // shows it then).
  void ShowReceiveLine();
  // Shows it where it changed; how long the view took, in nanoseconds.
  std::int64_t PaintReceiveLine();
  void ShowTxSpeed();
  void ShowWholeJournal();
  // The journal file read in place of the entries; Unreadable is reported and keeps them.
  void ReadJournalFile();
  // With unsaved entries, the question; true when they may be discarded now.
  bool MayDiscardJournal();
  void OfferLeftOver();
  void ForgetRecovery();
  void ReportRecoveryFailure(const std::string& utf8Reason);
  std::filesystem::path SettingsPath() const;
  std::filesystem::path JournalPath() const;

  StationView& view_;
  std::filesystem::path dataDir_;

  StationSettings settings_;
  Journal journal_;
  GreenwichClock clock_;
  std::optional<GreenwichAdvice> greenwichAdvice_;
  WorkingFrequency workingFrequency_;
  FrequencyCounter frequencyCounter_;
  PulseFrequencySource pulseFrequency_{frequencyCounter_};
  FrequencySource* frequencySource_ = &pulseFrequency_;
  PassCounter passCounter_;
  Keyer keyer_;
  PaddleKeyer paddle_;
  KeyerControl keyerControl_{keyer_};
  SignalLineModel signalLine_;
  ReceiveLine receiveLine_;
  std::string shownReceiveLine_;
  FunctionKeyPoller functionKeys_;
  EventQueue<ReceiveEvent> receiveEvents_;
  WakeFlag wake_;
  // What the paddle sent, as receiver events, decoded here like a received text.
  EventQueue<HandSign> paddleSigns_;
  std::string paddleSign_;  // the elements of the letter being sent, "#" dot, "$" dash
  std::string paddleText_;  // the letters so far
  StationKeying keying_{keyer_, paddle_, paddleSigns_, wake_};
  Sink sink_{*this};
  Receiver receiver_{sink_};
  std::unique_ptr<SoundDecoder> soundDecoder_;

  // The GUI thread's own state: what the check boxes last said.
  bool txAuto_ = false;
  bool freqAuto_ = false;
  TranslationSwitches switches_;
  LanguageMode languageMode_ = LanguageMode::Russian;

  // Null when the recovery file could not be opened (or OpenRecovery has not run).
  std::unique_ptr<JournalRecovery> recovery_;
  bool recoveryFailureShown_ = false;
  KeyHold* keyHold_ = nullptr;
  TextKeyer* ownTimingKeyer_ = nullptr;
  std::uint64_t stallsSeen_ = 0;
  bool stallShown_ = false;
  bool keyLogLossShown_ = false;
  bool keyLogErrorShown_ = false;

  std::int64_t frameNs_ = kDefaultFrameNs;
  std::optional<std::int64_t> drainNs_;        // when OnWake last drained
  std::optional<std::int64_t> signalPaintNs_;  // when the signal line was last shown
  std::int64_t receivePaintDueNs_ = 0;         // the receive line is not shown again before
  std::function<std::int64_t()> paintClock_ = MonotonicNowNs;
  bool pacedDrain_ = false;
};

}  // namespace didada
