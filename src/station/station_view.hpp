#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/language_mode.hpp"

namespace didada {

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
  // The caption of function key n (3..12) changed.
  virtual void ShowKeyCaption(int n, const std::string& caption) = 0;
  // A stored text appended to the typing line; nothing is sent.
  virtual void AppendTypingText(const std::string& text) = 0;
  // A failure the operator must see, as one message (the view adds the caption).
  virtual void ShowError(const std::string& text) = 0;

 protected:
  ~StationView() = default;
};

}  // namespace didada
