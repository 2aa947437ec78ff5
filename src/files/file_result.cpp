/*
 * Builds the one-line Russian message of a failed file operation: a table turns errno into a
 * reason, and the attempted action and the path go in front of it.
 */
#include "files/file_result.hpp"

#include <cerrno>
#include <string_view>

#include "files/data_files.hpp"

namespace didada {
namespace {

struct FileReasonRow {
  int errorNumber;
  // Views a string literal, so the table can be constexpr.
  std::string_view text;  // UTF-8
};

// First matching row wins.
constexpr FileReasonRow kFileReasons[] = {
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "исчерпана дисковая квота"},
    {EROFS, "диск только для чтения"},
    {EACCES, "нет прав доступа"},
    {EPERM, "нет прав доступа"},
    {ENOENT, "нет такого файла или папки"},
    {ENOTDIR, "часть пути не папка"},
    {EISDIR, "это папка, а не файл"},
    {EEXIST, "файл уже есть"},
    {EIO, "ошибка ввода-вывода (диск неисправен или отключён)"},
    {EFBIG, "файл слишком велик"},
    {ENAMETOOLONG, "слишком длинное имя"},
    {ELOOP, "слишком много символических ссылок"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {EINVAL, "файл не поддерживает эту операцию"},
};

}  // namespace

std::string FileReasonText(int errorNumber) {
  for (const FileReasonRow& row : kFileReasons) {
    if (row.errorNumber == errorNumber) return std::string(row.text);
  }
  // An errno without a row still gives a usable text: 5000 ends as "код 5000".
  return "ошибка системы, код " + std::to_string(errorNumber);
}

// The errno comes by value, so cleanup calls made afterwards cannot change the reason. ENOENT on
// /a/b gives "<what> /a/b: нет такого файла или папки".
FileError SystemFileError(std::string_view what, const std::filesystem::path& path, int errorNumber) {
  return {std::string(what) + " " + PathText(path) + ": " + FileReasonText(errorNumber), errorNumber};
}

}  // namespace didada
