#include "files/data_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "files/interrupted_saves.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that a failing close (a delayed write error) can be reported.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A link to the file is kept a link: the file it points to is the one replaced.
fs::path ResolveTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) return target;
  }
  return path;
}

}  // namespace

PathKind KindOf(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return PathKind::Missing;
  // A path that cannot even be examined (a parent without search permission) is not a file
  // the station can use.
  if (ec) return PathKind::Other;
  return status.type() == fs::file_type::regular ? PathKind::File : PathKind::Other;
}

FileResult<std::string> ReadWholeFile(const fs::path& path) {
  FileDescriptor fd(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return SystemFileError("не удалось открыть", path, errno);
  std::string bytes;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemFileError("не удалось прочитать", path, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

FileResult<void> WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  const fs::path target = ResolveTarget(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return FileError{"не удалось создать папку " + PathText(folder) + ": " + FileReasonText(ec.value()), ec.value()};
  if (KindOf(target) == PathKind::Other) {
    return FileError{"не удалось записать " + PathText(target) + ": это не обычный файл", 0};
  }

  // In the target's own folder, so that the rename never crosses file systems; what earlier
  // interrupted saves of this file left there goes first.
  RemoveInterruptedSaves(target);
  const fs::path temporary = folder / SaveTemporaryName(target);
  FileDescriptor fd(OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return SystemFileError("не удалось создать файл в папке", folder, errno);
  const auto fail = [&](std::string_view what, int errorNumber) -> FileResult<void> {
    FileError error = SystemFileError(what, target, errorNumber);
    ::unlink(temporary.c_str());
    return error;
  };
  // The operator may have set the old file's permissions on purpose; the new one keeps them.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd.get(), old.st_mode & 07777);

  if (!WriteAll(fd.get(), bytes)) return fail("не удалось записать", errno);
  if (::fsync(fd.get()) != 0) return fail("не удалось сбросить на диск", errno);
  if (fd.Close() != 0) return fail("не удалось записать", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("не удалось заменить", errno);

  // The new name survives a crash only once the folder is flushed too. The file is already in
  // place, so a folder that cannot be flushed (some file systems refuse) is not a failure.
  FileDescriptor folderFd(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.get() >= 0) ::fsync(folderFd.get());
  return FileDone();
}

std::vector<std::string> SplitFileLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = bytes.find('\r', start);
    if (cr == std::string_view::npos) break;
    lines.emplace_back(bytes.substr(start, cr - start));
    start = cr + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

namespace {

template <class Lines>
std::string JoinLines(const Lines& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::string JoinFileLines(const std::vector<std::string>& lines) { return JoinLines(lines); }
std::string JoinFileLines(const std::deque<std::string>& lines) { return JoinLines(lines); }

// The names are the station's own, in UTF-8 as Linux file names are; not Windows-1251 texts.
fs::path SettingsFilePath(const fs::path& dataFolder) { return dataFolder / fs::path(u8"Установки.txt"); }

fs::path JournalFilePath(const fs::path& dataFolder) { return dataFolder / fs::path(u8"ЖУРНАЛ.txt"); }

std::string PathText(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace didada
