/*
 * Pins how the station's data files are split into lines, joined, classified, read and replaced on
 * disk. The line tests work on strings in memory, while the disk tests each make a TempFolder of
 * their own, so no test depends on another's files. Reads and writes return a FileResult: a test
 * asserts success before it uses the value, and on failure checks both the Russian message and the
 * errno number. The write tests then read the folder back, because a failed or repeated write must
 * leave neither damaged contents nor extra files.
 */
#include "files/data_files.hpp"

#include <cerrno>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/temp_folder.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using testing::FileSizeLimit;
using ::testing::HasSubstr;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

struct SplitCase {
  std::string bytes;
  std::vector<std::string> lines;
};

class SplitFileLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFileLinesTest, SplitsAtCrAndCrLfOnly) {
  EXPECT_THAT(SplitFileLines(GetParam().bytes), ElementsAreArray(GetParam().lines));
}

// A CR ends a line and takes at most one LF with it. So "A\r\r\nB" gives "A" at the first CR, an
// empty line at the CR LF pair, and "B" without a break. A final break opens no further line,
// which is why "" gives no lines but "\r\n" gives one empty line. The last case passes its
// lengths, 5 and 3, because a string built from the bare literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, SplitFileLinesTest,
                         ::testing::Values(SplitCase{"", {}},                        //
                                           SplitCase{"A", {"A"}},                    // no final break
                                           SplitCase{"A\r\nB\r\n", {"A", "B"}},      //
                                           SplitCase{"A\rB\r", {"A", "B"}},          // CR alone
                                           SplitCase{"A\nB\r\n", {"A\nB"}},          // lone LF stays
                                           SplitCase{"\n", {"\n"}},                  //
                                           SplitCase{"\r\n", {""}},                  //
                                           SplitCase{"A\r\n\r\n", {"A", ""}},        // empty line kept
                                           SplitCase{"A\r\r\nB", {"A", "", "B"}},    //
                                           SplitCase{"A\r\n\nB\r\n", {"A", "\nB"}},  // one LF per CR
                                           SplitCase{"A\n\r\n\r", {"A\n", ""}},      //
                                           SplitCase{std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}}));

TEST(JoinFileLines, EndsEveryLineWithCrLfAndSplitsBack) {
  // The line "\nB\n" survives the round trip because its first LF follows a complete CR LF and its
  // last LF comes before a CR; neither is taken as part of a break.
  const std::vector<std::string> lines = {"A", "", "\nB\n", "C"};
  EXPECT_EQ(JoinFileLines(lines), "A\r\n\r\n\nB\n\r\nC\r\n");
  EXPECT_EQ(SplitFileLines(JoinFileLines(lines)), lines);
  // No lines must give no bytes: a lone CR LF would read back as one empty line.
  EXPECT_EQ(JoinFileLines(std::vector<std::string>{}), "");
}

TEST(KindOf, TellsFilesFromFoldersAndMissingPaths) {
  TempFolder dir;
  WriteBytes(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "link");
  EXPECT_EQ(KindOf(dir / "file"), PathKind::File);
  // The link counts as what it points to, not as Other.
  EXPECT_EQ(KindOf(dir / "link"), PathKind::File);
  EXPECT_EQ(KindOf(dir / "folder"), PathKind::Other);
  EXPECT_EQ(KindOf(dir / "none"), PathKind::Missing);
  EXPECT_EQ(KindOf(dir / "none" / "deeper"), PathKind::Missing);
}

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

TEST(ReadWholeFile, ReadsEveryByteAndReportsAMissingFile) {
  TempFolder dir;
  // The 256 byte values include NUL, CR and LF, so a reader that stops at a NUL or translates line
  // ends fails here; the tail brings the size to 200256 bytes.
  const std::string bytes = AllByteValues() + std::string(200000, '\xC0');
  WriteBytes(dir / "f", bytes);
  const FileResult<std::string> read = ReadWholeFile(dir / "f");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, bytes);

  const FileResult<std::string> missing = ReadWholeFile(dir / "none");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message,
              HasSubstr("не удалось открыть " + PathText(dir / "none") + ": нет такого файла"));
  EXPECT_EQ(missing.error().errorNumber, ENOENT);
}

TEST(WriteFileAtomically, CreatesMissingFoldersAndReplacesALongerFileWhole) {
  TempFolder dir;
  const fs::path file = dir.path() / "a" / "b" / "f.txt";
  {
    const FileResult<void> saved = WriteFileAtomically(file, std::string(1000, 'x'));
    ASSERT_TRUE(saved) << saved.error().message;
  }
  {
    // Each write is shorter than the last (1000, 256, then 0 bytes), so a leftover tail of the old
    // contents would show.
    const FileResult<void> saved = WriteFileAtomically(file, AllByteValues());
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(file), AllByteValues());
  {
    const FileResult<void> saved = WriteFileAtomically(file, "");
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(fs::file_size(file), 0u);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(WriteFileAtomically, KeepsTheOldFilesPermissionsAndLinks) {
  TempFolder dir;
  const fs::path file = dir / "f";
  WriteBytes(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(file, dir / "link");
  {
    // Written through the link: a rename onto the link's own path would turn it into a plain file
    // and leave the target old.
    const FileResult<void> saved = WriteFileAtomically(dir / "link", "new");
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WriteFileAtomically, FailsWithAReasonWhenTheFolderCannotBeMade) {
  TempFolder dir;
  WriteBytes(dir / "plain", "I am a file");
  const FileResult<void> written = WriteFileAtomically(dir / "plain" / "f.txt", "x");
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error().message, HasSubstr("plain"));
  // ENOTDIR, as a regular file stands where the parent folder should be.
  EXPECT_EQ(written.error().errorNumber, ENOTDIR);
  EXPECT_EQ(ReadBytes(dir / "plain"), "I am a file");
}

TEST(WriteFileAtomically, RefusesToReplaceAFolder) {
  TempFolder dir;
  fs::create_directory(dir / "f.txt");
  WriteBytes(dir / "f.txt" / "inside", "kept");
  const FileResult<void> written = WriteFileAtomically(dir / "f.txt", "x");
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error().message, HasSubstr("f.txt: это не обычный файл"));
  // Zero means that no system error lies behind the refusal; the message alone gives the reason.
  EXPECT_EQ(written.error().errorNumber, 0);
  EXPECT_EQ(ReadBytes(dir / "f.txt" / "inside"), "kept");
}

TEST(WriteFileAtomically, LeavesTheOldFileWhenTheWriteFails) {
  TempFolder dir;
  const fs::path file = dir / "f.txt";
  WriteBytes(file, "old contents");
  {
    FileSizeLimit limit(4096);
    // 100000 bytes cannot fit under the 4096-byte limit, so the write fails when a file
    // overwritten in place would already have lost its old contents.
    const FileResult<void> written = WriteFileAtomically(file, std::string(100000, 'n'));
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error().message, HasSubstr("файл слишком велик"));
    EXPECT_EQ(written.error().errorNumber, EFBIG);
  }
  EXPECT_EQ(ReadBytes(file), "old contents");
  // One entry: the failed write leaves no partial file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Linux file names are UTF-8 bytes, as this source file is.
TEST(DataFilePaths, AreTheStationsOwnNamesInUtf8) {
  EXPECT_EQ(SettingsFilePath("/d").string(), "/d/Установки.txt");
  EXPECT_EQ(JournalFilePath("/d").string(), "/d/ЖУРНАЛ.txt");
}

}  // namespace
}  // namespace didada
