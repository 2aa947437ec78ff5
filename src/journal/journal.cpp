/*
 * Builds journal lines and keeps them in a deque with the newest at the front, so that adding one
 * on top moves no other line. Two flags change together with the lines: opened_ records that the
 * file has been accounted for, unsaved_ that entries were added since.
 */
#include "journal/journal.hpp"

#include <iterator>

#include "files/data_files.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {

using namespace didada::literals;

std::string JournalEntry(std::string_view text, std::string_view frequency, std::string_view greenwich) {
  constexpr std::string_view kAfterText = "  ";
  constexpr std::string_view kAfterFrequency = " МГц "_w;
  constexpr std::string_view kAfterTime = " GMT";
  std::string line;
  line.reserve(text.size() + frequency.size() + greenwich.size() + kAfterText.size() + kAfterFrequency.size() +
               kAfterTime.size());
  line += text;
  line += kAfterText;
  line += frequency;
  line += kAfterFrequency;
  line += greenwich;
  line += kAfterTime;
  return line;
}

void Journal::Append(std::string line) {
  lines_.push_front(std::move(line));
  unsaved_ = true;
}

// opened_ keeps its value, so after a clear made before the first open a later save still merges
// the file's lines in.
void Journal::Clear() {
  lines_.clear();
  unsaved_ = false;
}

void Journal::Replace(std::vector<std::string> lines) {
  lines_.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  opened_ = true;
  unsaved_ = false;
}

void Journal::PutUnder(std::vector<std::string> fileLines) {
  // With c here and b, a in the file, the result is c, b, a.
  lines_.insert(lines_.end(), std::make_move_iterator(fileLines.begin()), std::make_move_iterator(fileLines.end()));
  opened_ = true;
}

std::string Journal::Text() const { return JoinFileLines(lines_); }

}  // namespace didada
