#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_result.hpp"

namespace didada {

// A path as UTF-8 text for messages, whatever the platform's file-name encoding.
std::string PathText(const std::filesystem::path& path);

// The station's two files live in one data folder; their contents are Windows-1251 bytes
// with CR LF, their names are in the platform's file-name encoding (UTF-8 on Linux).

enum class PathKind {
  Missing,
  File,
  Other,  // a folder or anything else that is not a regular file
};

// Follows symbolic links: a link to a regular file is a File.
PathKind KindOf(const std::filesystem::path& path);

// The whole file's bytes, or why not ("не удалось открыть …", "не удалось прочитать …").
FileResult<std::string> ReadWholeFile(const std::filesystem::path& path);

// Creates the folder (and parents) when missing, writes a temporary file in the same folder,
// flushes it to disk (fsync), renames it over `path` (and fsyncs the folder). On failure the
// reason, with the system's, and the old file untouched.
FileResult<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A line ends at CR; one LF right after that CR belongs to the break; a lone LF does not end
// a line; text after the last CR is a last line when it is not empty.
std::vector<std::string> SplitFileLines(std::string_view bytes);

// Every line followed by CR LF: the form both files are written in.
std::string JoinFileLines(const std::vector<std::string>& lines);
std::string JoinFileLines(const std::deque<std::string>& lines);

std::filesystem::path SettingsFilePath(const std::filesystem::path& dataFolder);  // "Установки.txt"
std::filesystem::path JournalFilePath(const std::filesystem::path& dataFolder);   // "ЖУРНАЛ.txt"

}  // namespace didada
