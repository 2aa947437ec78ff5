/*
 * Keeps the contacts in one SQLite file. Open is the way to get a QsoLog: it opens the file,
 * checks it, sets the journal and sync modes and then migrates the schema; a failure at any step
 * destroys the half-opened log, which closes the handle. After that, Add and Import write through
 * Insert inside a Transaction, while the listing methods go through Query, which turns rows into
 * records with ReadRecord. All of them share the one connection db_ without a lock, so calls must
 * come from one thread at a time.
 */
#include "log/qso_log.hpp"

#include <array>
#include <sqlite3.h>
#include <string>

#include "log/sqlite_statement.hpp"

namespace didada {
namespace {

// Migration i takes a file from schema version i to i + 1; version 0 is an empty file. A
// released migration is never changed: a new version appends a row.
constexpr std::array<std::string_view, QsoLog::kSchemaVersion> kMigrations = {
    // 0 → 1: the contacts.
    "CREATE TABLE qso ("
    " id INTEGER PRIMARY KEY,"
    " call TEXT NOT NULL,"
    " start_utc INTEGER NOT NULL,"
    " end_utc INTEGER NOT NULL,"
    " frequency_hz INTEGER NOT NULL,"
    " band TEXT NOT NULL,"
    " mode TEXT NOT NULL,"
    " rst_sent TEXT NOT NULL,"
    " rst_received TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " qth TEXT NOT NULL,"
    " locator TEXT NOT NULL,"
    " serial_sent INTEGER,"
    " serial_received INTEGER,"
    " comment TEXT NOT NULL,"
    " station_call TEXT NOT NULL,"
    " journal_lines TEXT NOT NULL);",
    // 1 → 2: worked-before and duplicate look-ups by call.
    "CREATE INDEX qso_call ON qso (call COLLATE NOCASE, start_utc);",
};

// The order is tied to the column numbers in ReadRecord; a column moved or inserted here without
// changing them would fill the wrong fields.
constexpr std::string_view kColumns =
    "id, call, start_utc, end_utc, frequency_hz, band, mode, rst_sent, rst_received, name, qth, locator, "
    "serial_sent, serial_received, comment, station_call, journal_lines";

// Columns count from 0 and id is column 0, so the other numbers equal the parameter numbers in
// Insert. The two serials may be NULL and are therefore read as optional.
QsoRecord ReadRecord(const SqliteStatement& row) {
  QsoRecord r;
  r.id = row.Int(0);
  r.call = row.Text(1);
  r.startUtc = row.Int(2);
  r.endUtc = row.Int(3);
  r.frequencyHz = row.Int(4);
  r.band = row.Text(5);
  r.mode = row.Text(6);
  r.rstSent = row.Text(7);
  r.rstReceived = row.Text(8);
  r.name = row.Text(9);
  r.qth = row.Text(10);
  r.locator = row.Text(11);
  r.serialSent = row.OptionalInt(12);
  r.serialReceived = row.OptionalInt(13);
  r.comment = row.Text(14);
  r.stationCall = row.Text(15);
  r.journalLines = row.Text(16);
  return r;
}

// Rolls back unless committed, so that every early return leaves the file as it was.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through. SQLite does not nest BEGIN, which is why Insert starts no transaction
    // of its own and leaves that to Add and Import.
    began_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    // Runs after a failed COMMIT as well, since SQLite can leave the transaction open then, and an
    // open one would make the next BEGIN fail.
    if (began_ && !committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool began() const { return began_; }
  bool Commit() {
    committed_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return committed_;
  }

 private:
  sqlite3* db_;
  bool began_ = false;
  bool committed_ = false;
};

}  // namespace

std::filesystem::path LogFilePath(const std::filesystem::path& dataDir) { return dataDir / "log.sqlite"; }

FileResult<std::unique_ptr<QsoLog>> QsoLog::Open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Wrapped before the result is looked at, because SQLite usually hands out a handle even when
  // opening fails, and that handle must be closed too. The constructor is private, so make_unique
  // cannot be used.
  std::unique_ptr<QsoLog> log(new QsoLog(db, file));
  if (opened != SQLITE_OK) return log->Error("cannot open");
  // Another program holding the file (a second station, the command-line tool) is waited for.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 1);
  // Comes before the first statement that can write: switching to WAL and migrating both change
  // the file, and a damaged one has to stay as it is.
  if (FileResult<void> checked = log->CheckIntegrity(); !checked) return checked.error();
  if (FileResult<void> wal = log->Execute("PRAGMA journal_mode = WAL"); !wal) return wal.error();
  // A contact counts once its transaction is on the disk, power cut or not.
  if (FileResult<void> sync = log->Execute("PRAGMA synchronous = FULL"); !sync) return sync.error();
  if (FileResult<void> migrated = log->Migrate(); !migrated) return migrated.error();
  return log;
}

// sqlite3_close_v2 accepts null, which db_ is when SQLite could not allocate a handle.
QsoLog::~QsoLog() { sqlite3_close_v2(db_); }

// The reason is the connection's most recent message, so this must run before any other call on
// db_. In "return Error(...)" the text is built before a local Transaction is destroyed and rolls
// back.
FileError QsoLog::Error(std::string_view what) const {
  const std::string reason = db_ != nullptr ? SqliteMessage(db_) : std::string("out of memory");
  const int errorNumber = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  return FileError{std::string(what) + " " + file_.string() + ": " + reason, errorNumber};
}

FileResult<void> QsoLog::Execute(std::string_view sql) {
  SqliteStatement statement(db_, sql);
  if (!statement.ok()) return Error("cannot read");
  while (true) {
    const int step = statement.Step();
    if (step == SQLITE_DONE) return FileDone();
    if (step != SQLITE_ROW) return Error("cannot write");
  }
}

FileResult<void> QsoLog::CheckIntegrity() {
  SqliteStatement check(db_, "PRAGMA integrity_check");
  if (!check.ok()) return Error("cannot read the log");
  std::string problems;
  int step = SQLITE_ROW;
  // A sound file answers with the single row "ok"; otherwise each row describes a problem, and
  // they are joined into one message.
  while ((step = check.Step()) == SQLITE_ROW) {
    const std::string line = check.Text(0);
    if (line == "ok") continue;
    if (!problems.empty()) problems += "; ";
    problems += line;
  }
  // Damage can also make the step itself fail instead of giving a row. Extended result codes are
  // on, so the low byte is compared: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11,
  // SQLITE_CORRUPT.
  if (step != SQLITE_DONE && (sqlite3_errcode(db_) & 0xff) == SQLITE_CORRUPT) problems = SqliteMessage(db_);
  // A failure that is not corruption, such as a lock or a read error, is not called damage unless
  // problems were already listed.
  if (step != SQLITE_DONE && problems.empty()) return Error("cannot read the log");
  if (!problems.empty())
    return FileError{"the log " + file_.string() + " is damaged and was left as it is (" + problems + ")", 0};
  return FileDone();
}

FileResult<void> QsoLog::Migrate() {
  if (FileResult<void> table = Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"); !table)
    return table.error();
  SqliteStatement read(db_, "SELECT MAX(version) FROM schema_version");
  if (!read.ok() || read.Step() != SQLITE_ROW) return Error("cannot read");
  // MAX over an empty table still gives one row, holding NULL, so a new file counts as version 0.
  const std::int64_t version = read.OptionalInt(0).value_or(0);
  if (version > kSchemaVersion)
    return FileError{"the log " + file_.string() + " was written by a newer program (schema " +
                         std::to_string(version) + ", this one knows " + std::to_string(kSchemaVersion) + ")",
                     0};
  // A file at version 1 runs kMigrations[1] alone and is marked 2. Each step commits together with
  // its version row, so a crash between steps leaves a file at a complete version and the next
  // Open goes on from there.
  for (std::int64_t from = version; from < kSchemaVersion; ++from) {
    Transaction transaction(db_);
    if (!transaction.began()) return Error("cannot write");
    if (FileResult<void> step = Execute(kMigrations[static_cast<std::size_t>(from)]); !step) return step.error();
    SqliteStatement mark(db_, "INSERT INTO schema_version (version) VALUES (?)");
    if (!mark.ok() || mark.Bind(1, from + 1).Step() != SQLITE_DONE) return Error("cannot write");
    if (!transaction.Commit()) return Error("cannot write");
  }
  schemaVersion_ = kSchemaVersion;
  return FileDone();
}

// Needs a transaction begun by the caller. r.id is ignored: SQLite assigns the id. The column
// list, the placeholders and the Bind numbers must stay in step.
FileResult<std::int64_t> QsoLog::Insert(const QsoRecord& r) {
  SqliteStatement insert(db_,
                         "INSERT INTO qso (call, start_utc, end_utc, frequency_hz, band, mode, rst_sent, rst_received, "
                         "name, qth, locator, serial_sent, serial_received, comment, station_call, journal_lines) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) return Error("cannot write");
  insert.Bind(1, r.call)
      .Bind(2, r.startUtc)
      .Bind(3, r.endUtc)
      .Bind(4, r.frequencyHz)
      .Bind(5, r.band)
      .Bind(6, r.mode)
      .Bind(7, r.rstSent)
      .Bind(8, r.rstReceived)
      .Bind(9, r.name)
      .Bind(10, r.qth)
      .Bind(11, r.locator)
      .Bind(12, r.serialSent)
      .Bind(13, r.serialReceived)
      .Bind(14, r.comment)
      .Bind(15, r.stationCall)
      .Bind(16, r.journalLines);
  if (insert.Step() != SQLITE_DONE) return Error("cannot write");
  // id is an INTEGER PRIMARY KEY and so the rowid itself. It has to be read before the next insert
  // on this connection replaces it.
  return sqlite3_last_insert_rowid(db_);
}

FileResult<std::int64_t> QsoLog::Add(const QsoRecord& record) {
  Transaction transaction(db_);
  if (!transaction.began()) return Error("cannot write");
  FileResult<std::int64_t> id = Insert(record);
  // Returning here destroys the uncommitted transaction and so rolls it back.
  if (!id) return id;
  if (!transaction.Commit()) return Error("cannot write");
  return id;
}

FileResult<ImportCounts> QsoLog::Import(std::span<const QsoRecord> records) {
  Transaction transaction(db_);
  if (!transaction.began()) return Error("cannot write");
  ImportCounts counts;
  for (const QsoRecord& record : records) {
    // Inside the transaction, so that a contact twice in one file counts as a duplicate too.
    const FileResult<bool> duplicate = IsDuplicate(record);
    if (!duplicate) return duplicate.error();
    if (*duplicate) {
      ++counts.duplicates;
      continue;
    }
    // One failed record ends the import, and the rollback also removes those inserted before it,
    // so the counts are returned only for a committed import.
    if (FileResult<std::int64_t> id = Insert(record); !id) return id.error();
    ++counts.added;
  }
  if (!transaction.Commit()) return Error("cannot write");
  return counts;
}

// With a start of 1000 the range is 941 to 1059, both ends included, so a contact 60 s away is a
// different one. The call ignores ASCII case, while band and mode must match exactly. The NOCASE
// collation matches that of the qso_call index, which lets SQLite use it for both call and start
// time.
FileResult<bool> QsoLog::IsDuplicate(const QsoRecord& record) {
  SqliteStatement find(db_,
                       "SELECT 1 FROM qso WHERE call = ? COLLATE NOCASE AND start_utc BETWEEN ? AND ? "
                       "AND band = ? AND mode = ? LIMIT 1");
  if (!find.ok()) return Error("cannot read");
  find.Bind(1, record.call).Bind(2, record.startUtc - 59).Bind(3, record.startUtc + 59).Bind(4, record.band);
  find.Bind(5, record.mode);
  const int step = find.Step();
  if (step == SQLITE_ROW) return true;
  if (step == SQLITE_DONE) return false;
  return Error("cannot read");
}

// bind sets the parameters before the first step and is called only during Query, so a callback
// may capture the caller's arguments. If a later step fails, the records read so far are dropped
// and the error is returned.
FileResult<std::vector<QsoRecord>> QsoLog::Query(std::string_view sql,
                                                 const std::function<void(SqliteStatement&)>& bind) {
  SqliteStatement query(db_, sql);
  if (!query.ok()) return Error("cannot read");
  bind(query);
  std::vector<QsoRecord> records;
  int step = SQLITE_ROW;
  while ((step = query.Step()) == SQLITE_ROW) records.push_back(ReadRecord(query));
  if (step != SQLITE_DONE) return Error("cannot read");
  return records;
}

FileResult<std::vector<QsoRecord>> QsoLog::All() {
  // The id settles the order of contacts with the same start time, so repeated listings agree.
  return Query("SELECT " + std::string(kColumns) + " FROM qso ORDER BY start_utc, id", [](SqliteStatement&) {});
}

FileResult<std::vector<QsoRecord>> QsoLog::Recent(std::size_t count) {
  // A count of 0 gives an empty list. SQLite takes a negative LIMIT as no limit, so a count too
  // large for a signed 64-bit value, which turns negative in the cast, returns everything.
  return Query("SELECT " + std::string(kColumns) + " FROM qso ORDER BY start_utc DESC, id DESC LIMIT ?",
               [count](SqliteStatement& q) { q.Bind(1, static_cast<std::int64_t>(count)); });
}

FileResult<std::vector<QsoRecord>> QsoLog::WorkedBefore(std::string_view call) {
  return Query(
      "SELECT " + std::string(kColumns) + " FROM qso WHERE call = ? COLLATE NOCASE ORDER BY start_utc DESC, id DESC",
      [call](SqliteStatement& q) { q.Bind(1, call); });
}

FileResult<std::int64_t> QsoLog::Count() {
  SqliteStatement count(db_, "SELECT COUNT(*) FROM qso");
  // COUNT(*) gives one row even for an empty table, so a missing row means the read failed.
  if (!count.ok() || count.Step() != SQLITE_ROW) return Error("cannot read");
  return count.Int(0);
}

}  // namespace didada
