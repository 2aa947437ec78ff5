#pragma once

#include <filesystem>

#include "files/file_result.hpp"
#include "journal/journal.hpp"

namespace didada {

enum class JournalOpened {
  Missing,  // no file there, or a folder: the lines are untouched, the journal counts as opened
  Loaded,   // the journal now holds the file's lines
};

// Loaded: the journal's lines are replaced by the file's: a line ends at CR or CR LF, a lone
// LF stays inside its line, and a last line without a break still counts. Missing, or a file
// that is there but cannot be read (the error): the lines stay as they were; on the error
// the journal is not marked opened either.
FileResult<JournalOpened> OpenJournal(const std::filesystem::path& file, Journal& journal);

// Every line followed by CR LF, newest first; an empty journal writes an empty file. Atomic
// write; creates the data folder when missing; on failure the reason, the old file untouched.
//
// A journal not yet opened (a save before the start-up open has run) is merged first: the
// file's lines go under the journal's entries, so the save never shortens the file; a file
// that is there but cannot be read is then a failure, nothing is written, the journal is
// untouched. On success the journal is no longer unsaved.
FileResult<void> SaveJournal(const std::filesystem::path& file, Journal& journal);

}  // namespace didada
