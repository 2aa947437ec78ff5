#include "files/data_folder_lock.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

#include "files/data_files.hpp"

namespace didada {
namespace {

// FNV-1a, 64 bits: a short, stable name for a path of any length.
std::uint64_t PathHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

FileResult<std::unique_ptr<DataFolderLock>> DataFolderLock::Take(const std::filesystem::path& folder) {
  // The folder as the system finds it (links followed as far as it exists), so two ways of
  // naming one folder are one lock.
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
  if (ec) resolved = folder;
  std::string key = resolved.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();

  // A name in the abstract socket namespace: nothing is made on the disk (the folder itself is
  // made only when something is saved), and the system takes it back when the process ends.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  char name[64];
  const int length =
      std::snprintf(name, sizeof name, "didada-data-%016llx", static_cast<unsigned long long>(PathHash(key)));
  std::memcpy(address.sun_path + 1, name, static_cast<std::size_t>(length));
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(length));

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return SystemFileError("не удалось занять папку", folder, errno);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    const int errorNumber = errno;
    ::close(fd);
    if (errorNumber == EADDRINUSE) {
      return FileError{"с папкой данных " + PathText(folder) + " уже работает другая станция; вторая не запускается",
                       errorNumber};
    }
    return SystemFileError("не удалось занять папку", folder, errorNumber);
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace didada
