/*
 * Moves the journal between memory and its file. Both functions change the caller's journal last,
 * after the read or write has succeeded, so an early return with an error leaves its lines and
 * flags alone.
 */
#include "journal/journal_file.hpp"

#include "files/data_files.hpp"

namespace didada {

FileResult<JournalOpened> OpenJournal(const std::filesystem::path& file, Journal& journal) {
  if (KindOf(file) != PathKind::File) {
    journal.MarkOpened();
    return JournalOpened::Missing;
  }
  FileResult<std::string> bytes = ReadWholeFile(file);
  if (!bytes) return bytes.error();
  journal.Replace(SplitFileLines(*bytes));
  return JournalOpened::Loaded;
}

FileResult<void> SaveJournal(const std::filesystem::path& file, Journal& journal) {
  if (!journal.opened() && KindOf(file) == PathKind::File) {
    FileResult<std::string> bytes = ReadWholeFile(file);
    if (!bytes) return bytes.error();
    // Merged on a copy, so that a failed write leaves the journal as it was.
    Journal merged = journal;
    merged.PutUnder(SplitFileLines(*bytes));
    if (FileResult<void> written = WriteFileAtomically(file, merged.Text()); !written) return written;
    journal = std::move(merged);
  } else if (FileResult<void> written = WriteFileAtomically(file, journal.Text()); !written) {
    return written;
  }
  // MarkOpened also clears the unsaved flag, so this one call serves a save before the first open
  // as well as later ones.
  journal.MarkOpened();
  return FileDone();
}

}  // namespace didada
