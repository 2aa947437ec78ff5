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

std::string Reason(const std::string& what, const fs::path& path, int errorNumber) {
  return what + " " + PathText(path) + ": " + std::generic_category().message(errorNumber);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The lines of a file that may be missing; false only when it is there and cannot be read.
bool ReadLines(const fs::path& path, std::vector<std::string>& lines, std::string* error) {
  if (KindOf(path) == PathKind::Missing) return true;
  std::optional<std::string> bytes = ReadWholeFile(path, error);
  if (!bytes) return false;
  for (std::string& line : SplitFileLines(*bytes)) lines.push_back(std::move(line));
  return true;
}

}  // namespace

std::unique_ptr<JournalRecovery> JournalRecovery::Open(const fs::path& journalFile, std::string* error) {
  fs::path file = journalFile;
  file += ".recovery";
  fs::path earlier = journalFile;
  earlier += ".recovery-earlier";
  const auto fail = [error](std::string text) {
    SetError(error, std::move(text));
    return nullptr;
  };
  std::error_code ec;
  if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
  if (ec) return fail("cannot create folder " + PathText(file.parent_path()) + ": " + ec.message());

  std::string reason;
  std::vector<std::string> leftOver;
  if (!ReadLines(earlier, leftOver, &reason)) return fail(reason);
  const std::size_t earlierCount = leftOver.size();
  if (!ReadLines(file, leftOver, &reason)) return fail(reason);
  if (leftOver.size() > earlierCount) {
    if (earlierCount == 0 && KindOf(earlier) == PathKind::Missing) {
      if (::rename(file.c_str(), earlier.c_str()) != 0) return fail(Reason("cannot rename", file, errno));
    } else if (!WriteFileAtomically(earlier, JoinFileLines(leftOver), &reason)) {
      return fail(reason);
    }
  }
  // Empty from here on: what it held is in the earlier file now.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return fail(Reason("cannot open", file, errno));
  return std::unique_ptr<JournalRecovery>(
      new JournalRecovery(std::move(file), std::move(earlier), fd, std::move(leftOver)));
}

JournalRecovery::JournalRecovery(fs::path file, fs::path earlier, int fd, std::vector<std::string> leftOver)
    : file_(std::move(file)), earlier_(std::move(earlier)), fd_(fd), leftOver_(std::move(leftOver)) {}

JournalRecovery::~JournalRecovery() { ::close(fd_); }

bool JournalRecovery::Append(std::string_view entry, std::string* error) {
  std::string line;
  line.reserve(entry.size() + 2);
  line += entry;
  line += "\r\n";
  std::string_view rest(line);
  while (!rest.empty()) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      SetError(error, Reason("cannot write", file_, errno));
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fdatasync(fd_) != 0) {
    SetError(error, Reason("cannot flush", file_, errno));
    return false;
  }
  return true;
}

bool JournalRecovery::Forget(std::string* error) {
  if (::ftruncate(fd_, 0) != 0 || ::fdatasync(fd_) != 0) {
    SetError(error, Reason("cannot empty", file_, errno));
    return false;
  }
  return true;
}

bool JournalRecovery::PutBack(Journal& journal, std::string* error) {
  for (const std::string& entry : leftOver_) {
    if (!Append(entry, error)) return false;
  }
  for (std::string& entry : leftOver_) journal.Append(std::move(entry));
  DiscardLeftOver();
  return true;
}

void JournalRecovery::DiscardLeftOver() {
  leftOver_.clear();
  std::error_code ignored;
  fs::remove(earlier_, ignored);
}

}  // namespace didada
