#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace didada {

// One journal line: text + "  " + frequency + " МГц " + greenwich + " GMT" (Windows-1251).
std::string JournalEntry(std::string_view text, std::string_view frequency, std::string_view greenwich);

// The station log, newest line first. GUI thread only: every entry, open, save and clear is
// handed to the GUI thread and runs there in order of arrival, so it needs no lock.
//
// It also knows what a save would lose: whether it has entries that were added since it was
// last opened, saved or cleared (unsaved), and whether it has been filled from its file at
// all yet (opened), so that a save made before the start-up open does not shorten the file.
class Journal {
 public:
  // On top, in constant time however long the journal is. The journal is unsaved from now.
  void Append(std::string line);
  // Empty and not unsaved: what was there was discarded on purpose.
  void Clear();
  // Lines in file order (newest first), as read from the file: opened and not unsaved.
  void Replace(std::vector<std::string> lines);
  // The file's lines, in file order, go under the entries already here; for a save made
  // before the journal was opened. Opened from now; unsaved stays as it was.
  void PutUnder(std::vector<std::string> fileLines);
  // The file looked for and not there: opened as after reading one, so nothing here counts
  // as unsaved.
  void MarkOpened() {
    opened_ = true;
    unsaved_ = false;
  }
  // Everything here is in the file now.
  void MarkSaved() { unsaved_ = false; }
  bool opened() const { return opened_; }
  bool unsaved() const { return unsaved_; }

  std::size_t size() const { return lines_.size(); }
  // 0 = newest; throws std::out_of_range past the oldest.
  const std::string& line(std::size_t index) const { return lines_.at(index); }
  // The memo's text: every line followed by CR LF, newest first.
  std::string Text() const;

 private:
  std::deque<std::string> lines_;
  bool opened_ = false;
  bool unsaved_ = false;
};

}  // namespace didada
