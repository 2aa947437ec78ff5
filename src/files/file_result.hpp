#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace didada {

// Why a file operation failed. `message` is one line of Russian in UTF-8 ("не удалось
// записать <path>: на диске нет места"); it names the path, so it can be shown as it is. The
// station converts it to Windows-1251 only where it shows it.
struct FileError {
  std::string message;
  // errno of the system call that failed; 0 when no call failed (the station refused,
  // e.g. to replace a folder).
  int errorNumber = 0;
};

// What errorNumber means for a file, in Russian (UTF-8): "на диске нет места" for ENOSPC.
std::string FileReasonText(int errorNumber);

// "<what> <path>: <FileReasonText(errorNumber)>", with errorNumber kept.
FileError SystemFileError(std::string_view what, const std::filesystem::path& path, int errorNumber);

// What every file operation returns: the value, or why it is not there.
template <class T>
using FileResult = Result<T, FileError>;

// Success of a FileResult<void>, for `return FileDone();`.
inline FileResult<void> FileDone() { return {}; }

}  // namespace didada
