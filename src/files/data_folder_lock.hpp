#pragma once

#include <filesystem>
#include <memory>
#include <variant>

#include "files/file_result.hpp"

namespace didada {

// One station per data folder: a lock named after the folder, held for as long as the object
// lives and let go by the system when the process ends, however it ends (so a crash leaves no
// stale lock behind). Two stations on one folder would overwrite each other's settings and
// journal. Nothing is written to the disk, and the folder need not exist yet.
class DataFolderLock {
 public:
  // The lock, or why not. errorNumber EADDRINUSE: another process holds it.
  static FileResult<std::unique_ptr<DataFolderLock>> Take(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace didada
