#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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

// The one shape every file operation returns: the value, or the reason it is not there.
// Test it first: the value of a failure or the error of a success is a fault of the caller
// and throws (std::bad_variant_access, std::bad_optional_access).
template <class T>
class [[nodiscard]] FileResult {
 public:
  FileResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  FileResult(FileError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const FileError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, FileError> state_;
};

// For operations that only write: success carries nothing.
template <>
class [[nodiscard]] FileResult<void> {
 public:
  FileResult() = default;
  FileResult(FileError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  const FileError& error() const { return error_.value(); }

 private:
  std::optional<FileError> error_;
};

// Success of a FileResult<void>, for `return FileDone();`.
inline FileResult<void> FileDone() { return {}; }

}  // namespace didada
