#include "files/data_folder_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "files/data_files.hpp"

namespace didada {

FileResult<std::unique_ptr<DataFolderLock>> DataFolderLock::Take(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return FileError{"не удалось создать папку " + PathText(folder) + ": " + FileReasonText(ec.value()), ec.value()};
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFileError("не удалось открыть папку", folder, errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int errorNumber = errno;
    ::close(fd);
    if (errorNumber == EWOULDBLOCK) {
      return FileError{"с папкой данных " + PathText(folder) + " уже работает другая станция; вторая не запускается",
                       errorNumber};
    }
    return SystemFileError("не удалось занять папку", folder, errorNumber);
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace didada
