#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "files/file_result.hpp"
#include "log/qso_record.hpp"

struct sqlite3;

namespace didada {

class SqliteStatement;

// "log.sqlite" in the data folder, beside the station's own files.
std::filesystem::path LogFilePath(const std::filesystem::path& dataDir);

// What an import did.
struct ImportCounts {
  std::size_t added = 0;
  std::size_t duplicates = 0;  // already in the log (or earlier in the same file)
};

// The QSO log: one SQLite file in write-ahead mode, its schema brought up to date on open,
// every write one transaction, so that a crash or a kill loses at most the contact being
// written and a full disk leaves the file as it was. One thread at a time (the GUI thread in
// the station, the caller's in the command-line tool).
class QsoLog {
 public:
  // The schema this program writes; older files are migrated on open.
  static constexpr int kSchemaVersion = 2;

  // Opens (or creates) the file and checks it: a damaged file, a file that is no log or one
  // written by a newer program is refused with a message naming the file, and left as it is.
  static FileResult<std::unique_ptr<QsoLog>> Open(const std::filesystem::path& file);
  QsoLog(const QsoLog&) = delete;
  QsoLog& operator=(const QsoLog&) = delete;
  ~QsoLog();

  // Writes one contact; its id on success. On failure the log is as before.
  FileResult<std::int64_t> Add(const QsoRecord& record);
  // Every record not yet in the log (see IsDuplicate), in one transaction: all or nothing.
  FileResult<ImportCounts> Import(std::span<const QsoRecord> records);

  // Every contact, oldest first.
  FileResult<std::vector<QsoRecord>> All();
  // The last `count` contacts, newest first.
  FileResult<std::vector<QsoRecord>> Recent(std::size_t count);
  // Earlier contacts with `call` (any case), newest first.
  FileResult<std::vector<QsoRecord>> WorkedBefore(std::string_view call);
  FileResult<std::int64_t> Count();

  // The same contact: call, band and mode alike and starts less than a minute apart (a file
  // that writes the time without seconds cuts up to 59 s off).
  FileResult<bool> IsDuplicate(const QsoRecord& record);

  int schemaVersion() const { return schemaVersion_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  QsoLog(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  FileError Error(std::string_view what) const;
  FileResult<void> Execute(std::string_view sql);
  FileResult<void> Migrate();
  FileResult<void> CheckIntegrity();
  FileResult<std::int64_t> Insert(const QsoRecord& record);
  FileResult<std::vector<QsoRecord>> Query(std::string_view sql, const std::function<void(SqliteStatement&)>& bind);

  sqlite3* db_;
  std::filesystem::path file_;
  int schemaVersion_ = 0;
};

}  // namespace didada
