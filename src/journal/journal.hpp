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
class Journal {
 public:
  // On top, in constant time however long the journal is.
  void Append(std::string line);
  void Clear();
  // Lines in file order (newest first).
  void Replace(std::vector<std::string> lines);
  std::size_t size() const { return lines_.size(); }
  // 0 = newest; throws std::out_of_range past the oldest.
  const std::string& line(std::size_t index) const { return lines_.at(index); }
  // The memo's text: every line followed by CR LF, newest first.
  std::string Text() const;

 private:
  std::deque<std::string> lines_;
};

}  // namespace didada
