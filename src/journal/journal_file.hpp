#pragma once

#include <filesystem>
#include <string>

#include "journal/journal.hpp"

namespace didada {

enum class JournalOpenResult {
  Missing,     // no file there, or a folder: the journal is untouched
  Loaded,      // the journal now holds the file's lines
  Unreadable,  // the journal was emptied and the file could not be read; reason in *error
};

// Missing (or a folder): journal untouched. Otherwise the journal is emptied, then filled
// from the file: a line ends at CR or CR LF, a lone LF stays inside its line, and a last line
// without a break still counts. `error` may be null.
JournalOpenResult OpenJournal(const std::filesystem::path& file, Journal& journal, std::string* error);

// Every line followed by CR LF, newest first; an empty journal writes an empty file. Atomic
// write; creates the data folder when missing; false + a one-line reason (UTF-8) on failure,
// the old file untouched. The journal itself never changes.
bool SaveJournal(const std::filesystem::path& file, const Journal& journal, std::string* error);

}  // namespace didada
