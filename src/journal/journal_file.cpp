#include "journal/journal_file.hpp"

#include <optional>

#include "files/data_files.hpp"

namespace didada {

JournalOpenResult OpenJournal(const std::filesystem::path& file, Journal& journal, std::string* error) {
  if (KindOf(file) != PathKind::File) {
    journal.MarkOpened();
    return JournalOpenResult::Missing;
  }
  std::optional<std::string> bytes = ReadWholeFile(file, error);
  if (!bytes) return JournalOpenResult::Unreadable;
  journal.Replace(SplitFileLines(*bytes));
  return JournalOpenResult::Loaded;
}

bool SaveJournal(const std::filesystem::path& file, Journal& journal, std::string* error) {
  if (!journal.opened() && KindOf(file) == PathKind::File) {
    std::optional<std::string> bytes = ReadWholeFile(file, error);
    if (!bytes) return false;
    // Merged on a copy, so that a failed write leaves the journal as it was.
    Journal merged = journal;
    merged.PutUnder(SplitFileLines(*bytes));
    if (!WriteFileAtomically(file, merged.Text(), error)) return false;
    journal = std::move(merged);
  } else if (!WriteFileAtomically(file, journal.Text(), error)) {
    return false;
  }
  journal.MarkOpened();
  return true;
}

}  // namespace didada
