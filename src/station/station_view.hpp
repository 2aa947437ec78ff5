#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/language_mode.hpp"

namespace didada {

// The operator's answer to «Журнал не сохранён. Сохранить?».
enum class SaveAnswer {
  Save,     // Да: save, then go on; a failed save stops what was asked
  Discard,  // Нет: go on and lose the unsaved entries, as without the question
  Cancel,   // Отмена: nothing happens
};

// What the station core shows. Every text is Windows-1251; every call comes from the GUI
// thread, inside one of StationCore's operations. A view shows, it decides nothing.
class StationView {
 public:
  // A new journal line on top of the journal window.
  virtual void ShowJournalLine(const std::string& line) = 0;
  // The whole journal, newest line first, after it was opened or emptied.
  virtual void ShowJournal(const std::vector<std::string>& lines) = 0;
  virtual void ShowReceiveLine(const std::string& text) = 0;
  // The part of KeyQueue the signal line can show, from its start.
  virtual void ShowSignalLine(const std::string& text) = 0;
  virtual void ShowTxSpeed(std::int64_t charactersPerMinute) = 0;
  virtual void ShowReceivedSpeed(std::int64_t charactersPerMinute) = 0;
  virtual void ShowLanguage(LanguageMode mode) = 0;
  // One clock tick: the Greenwich text and the local one, from the same reading.
  virtual void ShowClock(const std::string& greenwich, const std::string& local) = 0;
  // The correction that would bring the Greenwich text into line with the system's UTC, as a
  // question the operator may take with one click; "" takes it away.
  virtual void ShowGreenwichAdvice(const std::string& text) { static_cast<void>(text); }
  // The caption of function key n (3..12) changed.
  virtual void ShowKeyCaption(int n, const std::string& caption) = 0;
  // A stored text appended to the typing line; nothing is sent.
  virtual void AppendTypingText(const std::string& text) = 0;
  // A failure the operator must see, as one message (the view adds the caption).
  virtual void ShowError(const std::string& text) = 0;

  // The two questions the core puts to the operator; they block until answered. A view that
  // cannot ask keeps the defaults, which lose nothing: it stays, and what an earlier run left
  // unsaved goes back into the journal.
  // The journal holds entries not yet saved and is about to be discarded.
  virtual SaveAnswer AskSaveJournal() { return SaveAnswer::Cancel; }
  // An earlier run ended with `entries` journal entries never saved: true puts them back.
  virtual bool AskPutBackJournal(std::size_t entries) {
    static_cast<void>(entries);
    return true;
  }

 protected:
  ~StationView() = default;
};

// A view that shows nothing, for a station without a window (the command-line tool) and as the
// base of a view that watches one thing.
class SilentView : public StationView {
 public:
  void ShowJournalLine(const std::string&) override {}
  void ShowJournal(const std::vector<std::string>&) override {}
  void ShowReceiveLine(const std::string&) override {}
  void ShowSignalLine(const std::string&) override {}
  void ShowTxSpeed(std::int64_t) override {}
  void ShowReceivedSpeed(std::int64_t) override {}
  void ShowLanguage(LanguageMode) override {}
  void ShowClock(const std::string&, const std::string&) override {}
  void ShowKeyCaption(int, const std::string&) override {}
  void AppendTypingText(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

}  // namespace didada
