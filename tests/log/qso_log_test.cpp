/*
 * Checks the contact log kept in an SQLite file: storing and finding contacts, spotting
 * duplicates, upgrading an older schema, and reporting files or disks that fail. Each test works
 * in a temporary folder of its own, and most go through QsoLog::Open and then Add or Import. Where
 * the file itself matters, the log is closed and then reopened, or changed through a separate
 * SQLite connection or as raw bytes. The log has to be closed before such a change.
 */
#include "log/qso_log.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

#include "support/temp_folder.hpp"

namespace didada {
namespace {

using testing::FileSizeLimit;
using testing::TempFolder;

constexpr std::int64_t kT0 = 1'766'600'000;  // 2025-12-24 18:13:20 UTC

// The other fields are fixed, so two contacts differ only by call, start and band, which the
// duplicate test depends on.
QsoRecord Contact(std::string call, std::int64_t start, std::string band = "20m") {
  QsoRecord r;
  r.call = std::move(call);
  r.startUtc = start;
  r.endUtc = start + 90;
  r.frequencyHz = 14'025'000;
  r.band = std::move(band);
  r.name = "Иван";
  r.qth = "Москва";
  r.locator = "KO85";
  r.serialSent = 7;
  r.comment = "tnx";
  r.stationCall = "UA3AAA";
  r.journalLines = "RA3XYZ  14,0 МГц 18:13:20 GMT\r\n";
  return r;
}

// Runs SQL on the file behind the log's back, as another program or a damage would.
void RawSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // A failing ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(QsoLog, WritesAndReadsBackEveryField) {
  TempFolder folder;
  auto log = QsoLog::Open(LogFilePath(folder.path()));
  ASSERT_TRUE(log) << log.error().message;
  EXPECT_EQ((*log)->schemaVersion(), QsoLog::kSchemaVersion);
  QsoRecord first = Contact("RA3XYZ", kT0);
  QsoRecord second = Contact("EA8/DL1ABC", kT0 + 600, "40m");
  // A missing serial and an empty name must come back as such, not as 0 or some filler.
  second.serialSent.reset();
  second.name.clear();
  auto id1 = (*log)->Add(first);
  auto id2 = (*log)->Add(second);
  ASSERT_TRUE(id1 && id2);
  // The log hands out the ids, so the local copies take them over before whole records are
  // compared.
  first.id = *id1;
  second.id = *id2;
  // Destroys the log and so closes the file. The pointer inside is null from here on.
  log->reset();

  // Read back after a reopen: what counts is what is in the file.
  auto reopened = QsoLog::Open(LogFilePath(folder.path()));
  ASSERT_TRUE(reopened) << reopened.error().message;
  auto all = (*reopened)->All();
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, (std::vector<QsoRecord>{first, second}));
  auto recent = (*reopened)->Recent(1);
  ASSERT_TRUE(recent);
  EXPECT_EQ(*recent, std::vector<QsoRecord>{second});
  // Lower case on purpose: the call is looked up without regard to case.
  auto worked = (*reopened)->WorkedBefore("ra3xyz");
  ASSERT_TRUE(worked);
  EXPECT_EQ(*worked, std::vector<QsoRecord>{first});
}

// The limit is open at 60 seconds and holds in both directions: 59 before or after is a duplicate,
// 60 is not. The call must match as a whole, so RA3XY is another station.
TEST(QsoLog, DuplicatesAreTheSameCallBandAndModeWithinAMinute) {
  TempFolder folder;
  auto log = QsoLog::Open(LogFilePath(folder.path()));
  ASSERT_TRUE(log);
  ASSERT_TRUE((*log)->Add(Contact("RA3XYZ", kT0)));
  struct Case {
    QsoRecord record;
    bool duplicate;
  };
  QsoRecord otherMode = Contact("RA3XYZ", kT0);
  otherMode.mode = "SSB";
  const Case cases[] = {
      {Contact("RA3XYZ", kT0), true},       {Contact("ra3xyz", kT0 + 59), true},    {Contact("RA3XYZ", kT0 - 59), true},
      {Contact("RA3XYZ", kT0 + 60), false}, {Contact("RA3XYZ", kT0, "40m"), false}, {otherMode, false},
      {Contact("RA3XY", kT0), false},
  };
  for (const Case& c : cases) {
    auto duplicate = (*log)->IsDuplicate(c.record);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(*duplicate, c.duplicate) << c.record.call << " " << c.record.startUtc - kT0;
  }
  // Import skips those already there and those twice in the same batch.
  const std::vector<QsoRecord> batch = {Contact("RA3XYZ", kT0 + 30), Contact("R1ABC", kT0), Contact("R1ABC", kT0 + 10),
                                        Contact("UA9ABC/P", kT0)};
  // RA3XYZ is 30 seconds from the stored contact and the second R1ABC 10 seconds from the first in
  // the batch, so two of four are skipped. With the one stored before, that makes 3, which also
  // shows that IsDuplicate stores nothing.
  auto counts = (*log)->Import(batch);
  ASSERT_TRUE(counts) << counts.error().message;
  EXPECT_EQ(counts->added, 2u);
  EXPECT_EQ(counts->duplicates, 2u);
  EXPECT_EQ(*(*log)->Count(), 3);
}

TEST(QsoLog, MigratesAFileOfTheFirstSchema) {
  TempFolder folder;
  const auto file = LogFilePath(folder.path());
  {
    auto log = QsoLog::Open(file);
    ASSERT_TRUE(log);
    ASSERT_TRUE((*log)->Add(Contact("RA3XYZ", kT0)));
  }
  // A file as the first schema left it: no index, version 1.
  RawSql(file, "DROP INDEX qso_call; DELETE FROM schema_version WHERE version > 1;");
  // Opening is what migrates: the version must rise to 2 and the contact must survive.
  auto log = QsoLog::Open(file);
  ASSERT_TRUE(log) << log.error().message;
  EXPECT_EQ((*log)->schemaVersion(), 2);
  EXPECT_EQ(*(*log)->Count(), 1);
  log->reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // COUNT gives a row even when nothing matches, so the step succeeds either way and the value 1
  // is what proves the index was made again.
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'qso_call'", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(QsoLog, RefusesFilesItCannotTrustAndLeavesThemAsTheyAre) {
  struct Case {
    const char* what;
    std::string bytes;  // the file's content; empty: made by the log, then changed below
    const char* sql;
    const char* message;
  };
  // The expected messages are fragments. The path of the file must appear in the message as well.
  const Case cases[] = {
      {"not a database", "this is a text file, not a log\n", nullptr, "file is not a database"},
      {"newer schema", "", "INSERT INTO schema_version (version) VALUES (99);", "newer program (schema 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const auto file = LogFilePath(folder.path());
    if (!c.bytes.empty()) {
      testing::WriteBytes(file, c.bytes);
    } else {
      // The log is a temporary here, already closed when RawSql changes the file.
      ASSERT_TRUE(QsoLog::Open(file));
      RawSql(file, c.sql);
    }
    // Taken after the setup, so that any byte changed by the refused Open shows.
    const std::string before = testing::ReadBytes(file);
    auto log = QsoLog::Open(file);
    ASSERT_FALSE(log);
    EXPECT_NE(log.error().message.find(c.message), std::string::npos) << log.error().message;
    EXPECT_NE(log.error().message.find(file.string()), std::string::npos) << log.error().message;
    EXPECT_EQ(testing::ReadBytes(file), before);
  }
}

TEST(QsoLog, ReportsADamagedFileFromItsIntegrityCheck) {
  TempFolder folder;
  const auto file = LogFilePath(folder.path());
  {
    auto log = QsoLog::Open(file);
    ASSERT_TRUE(log);
    std::vector<QsoRecord> many;
    // Contacts are 120 seconds apart, so none counts as a duplicate and all 300 go in to fill
    // enough pages.
    for (int i = 0; i < 300; ++i) many.push_back(Contact("R" + std::to_string(i % 10) + "ABC", kT0 + i * 120));
    ASSERT_TRUE((*log)->Import(many));
  }
  // Moves everything into the main file and drops the write-ahead log, which could otherwise
  // supply intact pages in place of the damaged one.
  RawSql(file, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;");
  // Overwrite the middle of a table page: the header stays valid, the b-tree does not.
  std::string bytes = testing::ReadBytes(file);
  ASSERT_GT(bytes.size(), 4 * 4096u);
  // With pages of 4096 bytes this is the fourth page, past the first 8 bytes of its header. Page 1
  // is untouched, so the file still passes for a database and only the integrity check can find
  // the damage.
  for (std::size_t i = 3 * 4096 + 8; i < 3 * 4096 + 64; ++i) bytes[i] = '\x7f';
  testing::WriteBytes(file, bytes);
  auto log = QsoLog::Open(file);
  ASSERT_FALSE(log);
  EXPECT_NE(log.error().message.find("damaged"), std::string::npos) << log.error().message;
}

TEST(QsoLog, AFullDiskIsReportedAndLosesNothingWritten) {
  TempFolder folder;
  const auto file = LogFilePath(folder.path());
  auto log = QsoLog::Open(file);
  ASSERT_TRUE(log);
  ASSERT_TRUE((*log)->Add(Contact("RA3XYZ", kT0)));
  QsoRecord big = Contact("R1ABC", kT0 + 300);
  // 512 KiB of text cannot fit under the limit of 64 KiB below, so the write has to fail midway.
  big.journalLines.assign(512 * 1024, 'x');
  {
    const FileSizeLimit limit(64 * 1024);
    auto added = (*log)->Add(big);
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().message.find("cannot write " + file.string()), std::string::npos) << added.error().message;
  }
  // Room again: the log goes on, with the first contact and without the failed one.
  EXPECT_EQ(*(*log)->Count(), 1);
  // Uses the same open log, so the failed write must not leave a transaction hanging that blocks
  // the next one.
  ASSERT_TRUE((*log)->Add(Contact("UA9ABC", kT0 + 600)));
  log->reset();
  auto reopened = QsoLog::Open(file);
  ASSERT_TRUE(reopened) << reopened.error().message;
  EXPECT_EQ(*(*reopened)->Count(), 2);
}

}  // namespace
}  // namespace didada
