#include "journal/journal_file.hpp"

#include <optional>

#include "files/data_files.hpp"

namespace didada {

JournalOpenResult OpenJournal(const std::filesystem::path& file, Journal& journal, std::string* error) {
  if (KindOf(file) != PathKind::File) return JournalOpenResult::Missing;
  journal.Clear();
  std::optional<std::string> bytes = ReadWholeFile(file, error);
  if (!bytes) return JournalOpenResult::Unreadable;
  journal.Replace(SplitFileLines(*bytes));
  return JournalOpenResult::Loaded;
}

bool SaveJournal(const std::filesystem::path& file, const Journal& journal, std::string* error) {
  return WriteFileAtomically(file, journal.Text(), error);
}

}  // namespace didada
