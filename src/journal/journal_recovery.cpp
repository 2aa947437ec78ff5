/*
 * Keeps new entries on disk until the journal is saved, and carries over those an earlier run left
 * behind. Open empties the recovery file for this run, so it first secures the old contents in the
 * earlier file; a failure there returns before anything is truncated. Append and Forget then work
 * on the one open descriptor, while PutBack or DiscardLeftOver settles the carried entries.
 */
#include "journal/journal_recovery.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "files/data_files.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;

// The lines of a file that may be missing; an error only when it is there and cannot be read.
FileResult<void> ReadLines(const fs::path& path, std::vector<std::string>& lines) {
  if (KindOf(path) == PathKind::Missing) return FileDone();
  FileResult<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return bytes.error();
  for (std::string& line : SplitFileLines(*bytes)) lines.push_back(std::move(line));
  return FileDone();
}

}  // namespace

FileResult<std::unique_ptr<JournalRecovery>> JournalRecovery::Open(const fs::path& journalFile) {
  fs::path file = journalFile;
  file += ".recovery";
  fs::path earlier = journalFile;
  earlier += ".recovery-earlier";
  std::error_code ec;
  if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
  if (ec)
    return FileError{"не удалось создать папку " + PathText(file.parent_path()) + ": " + FileReasonText(ec.value()),
                     ec.value()};

  std::vector<std::string> leftOver;
  if (FileResult<void> read = ReadLines(earlier, leftOver); !read) return read.error();
  const std::size_t earlierCount = leftOver.size();
  if (FileResult<void> read = ReadLines(file, leftOver); !read) return read.error();
  // More lines than the earlier file gave means the last run left some: with 2 earlier and 3 new
  // ones leftOver holds 5, and all 5 are written together. With no earlier file a rename does the
  // same without copying.
  if (leftOver.size() > earlierCount) {
    if (earlierCount == 0 && KindOf(earlier) == PathKind::Missing) {
      if (::rename(file.c_str(), earlier.c_str()) != 0) return SystemFileError("не удалось переименовать", file, errno);
    } else if (FileResult<void> written = WriteFileAtomically(earlier, JoinFileLines(leftOver)); !written) {
      return written.error();
    }
  }
  // Empty from here on: what it held is in the earlier file now.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return SystemFileError("не удалось открыть", file, errno);
  return std::unique_ptr<JournalRecovery>(
      new JournalRecovery(std::move(file), std::move(earlier), fd, std::move(leftOver)));
}

JournalRecovery::JournalRecovery(fs::path file, fs::path earlier, int fd, std::vector<std::string> leftOver)
    : file_(std::move(file)), earlier_(std::move(earlier)), fd_(fd), leftOver_(std::move(leftOver)) {}

// Closing leaves the contents in place, so entries not yet forgotten are offered at the next
// start.
JournalRecovery::~JournalRecovery() { ::close(fd_); }

FileResult<void> JournalRecovery::Append(std::string_view entry) {
  std::string line;
  line.reserve(entry.size() + 2);
  line += entry;
  line += "\r\n";
  std::string_view rest(line);
  // write may take just part of the data, or be interrupted by a signal before it takes any; the
  // loop goes on with what is left.
  while (!rest.empty()) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemFileError("не удалось записать", file_, errno);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fdatasync(fd_) != 0) return SystemFileError("не удалось сбросить на диск", file_, errno);
  return FileDone();
}

FileResult<void> JournalRecovery::Forget() {
  // The descriptor is in O_APPEND mode, so the next entry lands at the new end, offset 0. Without
  // that mode it would go to the old offset and leave a gap of zero bytes before it.
  if (::ftruncate(fd_, 0) != 0 || ::fdatasync(fd_) != 0) return SystemFileError("не удалось очистить", file_, errno);
  return FileDone();
}

FileResult<void> JournalRecovery::PutBack(Journal& journal) {
  // Disk first, journal second: if an entry cannot be written, the journal, leftOver_ and the
  // earlier file are still as they were. The second loop then puts each entry on top in turn, so
  // the last and newest ends up first.
  for (const std::string& entry : leftOver_) {
    if (FileResult<void> appended = Append(entry); !appended) return appended;
  }
  for (std::string& entry : leftOver_) journal.Append(std::move(entry));
  DiscardLeftOver();
  return FileDone();
}

void JournalRecovery::DiscardLeftOver() {
  leftOver_.clear();
  std::error_code ignored;
  fs::remove(earlier_, ignored);
}

}  // namespace didada
