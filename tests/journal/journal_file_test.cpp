/*
 * Checks opening and saving the journal through OpenJournal and SaveJournal, against real files in
 * a temporary folder. The file holds the lines in journal order, newest first, and a save ends
 * each with CR LF. Whether the journal has been opened decides what a save does: before that, the
 * lines already in the file are kept under the session's; afterwards the journal replaces them. A
 * failed open or save must leave the journal's lines and the old file as they were.
 */
#include "journal/journal_file.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "files/data_files.hpp"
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

std::vector<std::string> Lines(const Journal& journal) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < journal.size(); ++i) lines.push_back(journal.line(i));
  return lines;
}

// Each test starts with one unsaved line in a journal not yet opened, which shows whether an
// operation kept, replaced or merged it. The data folder does not exist at first: tests that write
// the file directly must create it, while SaveJournal makes a missing folder itself.
class JournalFileTest : public ::testing::Test {
 protected:
  JournalFileTest() { journal.Append("unsaved"); }
  // Must stay declared before file, whose initialiser uses it: members are built in declaration
  // order.
  TempFolder dir;
  fs::path file = dir / "data" / "journal.txt";
  Journal journal;
};

struct OpenCase {
  std::string bytes;
  std::vector<std::string> lines;
};

class OpenJournalTest : public JournalFileTest, public ::testing::WithParamInterface<OpenCase> {};

// The fixture's own line must be gone afterwards, since opening a file that exists replaces the
// lines and does not merge them.
TEST_P(OpenJournalTest, ReplacesTheJournalWithTheFilesLines) {
  fs::create_directories(file.parent_path());
  WriteBytes(file, GetParam().bytes);
  const FileResult<JournalOpened> opened = OpenJournal(file, journal);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(*opened, JournalOpened::Loaded);
  EXPECT_THAT(Lines(journal), ElementsAreArray(GetParam().lines));
}

// A line ends at CR, which takes a directly following LF with it. So "C\nc\r\nB\n" gives "C\nc"
// and then "B\n", and "\r\n\r\nA\r\n" gives two empty lines before A. The break at the very end
// adds no empty line.
INSTANTIATE_TEST_SUITE_P(Cases, OpenJournalTest,
                         ::testing::Values(OpenCase{"C\r\nB\r\nA\r\n", {"C", "B", "A"}},
                                           OpenCase{"C\r\nB", {"C", "B"}},            // last line without a break
                                           OpenCase{"C\rB\r", {"C", "B"}},            // CR alone
                                           OpenCase{"C\nc\r\nB\n", {"C\nc", "B\n"}},  // LF alone stays in the line
                                           OpenCase{"\r\n\r\nA\r\n", {"", "", "A"}},
                                           OpenCase{"", {}}));  // an empty file empties the journal

TEST_F(JournalFileTest, MissingFileOrFolderLeavesTheLinesAndCountsAsAnOpen) {
  EXPECT_EQ(OpenJournal(file, journal).value(), JournalOpened::Missing);
  // This makes journal.txt itself a directory; opening it counts as Missing too, not as an error.
  fs::create_directories(file);
  EXPECT_EQ(OpenJournal(file, journal).value(), JournalOpened::Missing);
  EXPECT_THAT(Lines(journal), ElementsAreArray({"unsaved"}));
  EXPECT_TRUE(journal.opened());
  // The line kept from the session no longer counts as unsaved, although it has not been written
  // to any file.
  EXPECT_FALSE(journal.unsaved());
}

// A regular file whose first bytes cannot be read: /proc/self/mem at address 0.
// Neither an open nor a save goes ahead on it, and the journal is left as it was.
TEST_F(JournalFileTest, UnreadableFileLeavesTheJournalAsItWas) {
  const fs::path unreadable = "/proc/self/mem";
  if (KindOf(unreadable) != PathKind::File) GTEST_SKIP() << "no /proc/self/mem";
  const FileResult<JournalOpened> opened = OpenJournal(unreadable, journal);
  ASSERT_FALSE(opened);
  EXPECT_THAT(Lines(journal), ElementsAreArray({"unsaved"}));
  EXPECT_TRUE(journal.unsaved());
  EXPECT_THAT(opened.error().message, HasSubstr("не удалось прочитать /proc/self/mem: "));
  EXPECT_NE(opened.error().errorNumber, 0);
  // A journal that is not yet opened has to keep the file's lines, so a save that cannot read them
  // must fail and not write over them. It must not mark the journal as opened either, or the next
  // save would skip that step.
  const FileResult<void> saved = SaveJournal(unreadable, journal);
  ASSERT_FALSE(saved);
  EXPECT_THAT(saved.error().message, HasSubstr("/proc/self/mem"));
  EXPECT_FALSE(journal.opened());
}

// Clicked before the start-up open: the file's lines stay, under the session's.
TEST_F(JournalFileTest, ASaveBeforeTheJournalIsOpenedKeepsTheFilesLines) {
  fs::create_directories(file.parent_path());
  WriteBytes(file, "C\r\nB\r\nA\r\n");
  {
    const FileResult<void> saved = SaveJournal(file, journal);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(file), "unsaved\r\nC\r\nB\r\nA\r\n");
  EXPECT_THAT(Lines(journal), ElementsAreArray({"unsaved", "C", "B", "A"}));
  EXPECT_TRUE(journal.opened());
  EXPECT_FALSE(journal.unsaved());
  // Opened now: the next save writes the journal as it is.
  journal.Append("D");
  {
    const FileResult<void> saved = SaveJournal(file, journal);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(file), "D\r\nunsaved\r\nC\r\nB\r\nA\r\n");
}

// Every byte value but CR, in lines that start and end with LF, empty lines among them:
// opened and saved, the file comes back byte for byte.
TEST_F(JournalFileTest, OpenThenSaveIsByteExactForEveryByteValue) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    // CR is left out because it would end a line and come back as CR LF, which breaks the
    // byte-for-byte comparison.
    if (b == '\r') continue;
    bytes.push_back(static_cast<char>(b));
    // Below 256 only 0 is a multiple of both 37 and 91, so byte 0 is followed by two breaks, and
    // the second makes an empty line.
    if (b % 37 == 0) bytes += "\r\n";
    if (b % 91 == 0) bytes += "\r\n";
  }
  // Ends the last line with LF, then adds an empty line and a line holding nothing but LF. The
  // text has to finish with a break, since a save would add a missing one.
  bytes += "\n\r\n\r\n\n\r\n";
  fs::create_directories(file.parent_path());
  WriteBytes(file, bytes);
  ASSERT_EQ(OpenJournal(file, journal).value(), JournalOpened::Loaded);
  const fs::path copy = dir / "copy" / "journal.txt";
  {
    const FileResult<void> saved = SaveJournal(copy, journal);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(copy), bytes);

  Journal reopened;
  ASSERT_EQ(OpenJournal(copy, reopened).value(), JournalOpened::Loaded);
  EXPECT_EQ(Lines(reopened), Lines(journal));
}

TEST_F(JournalFileTest, SaveWritesNewestFirstAndCutsALongerOldFile) {
  fs::create_directories(file.parent_path());
  journal.Append("B");
  {
    const FileResult<void> saved = SaveJournal(file, journal);
    ASSERT_TRUE(saved) << saved.error().message;  // opens it: no file to keep
  }
  // The file changes behind the journal's back. The save above has already marked the journal as
  // opened, so these 5000 bytes are not taken in as lines. The new text is shorter, 3002 + 3 + 9 =
  // 3014 bytes, and nothing of the old may remain after it.
  WriteBytes(file, std::string(5000, 'x'));
  journal.Append(std::string(3000, 'L'));  // wider than any window: still one line
  {
    const FileResult<void> saved = SaveJournal(file, journal);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(file), std::string(3000, 'L') + "\r\nB\r\nunsaved\r\n");
  journal.Clear();
  {
    const FileResult<void> saved = SaveJournal(file, journal);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(JournalFileTest, FileWithoutAFinalBreakIsSavedWithOne) {
  fs::create_directories(file.parent_path());
  WriteBytes(file, "B\r\nA");
  ASSERT_EQ(OpenJournal(file, journal).value(), JournalOpened::Loaded);
  {
    const FileResult<void> saved = SaveJournal(file, journal);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(file), "B\r\nA\r\n");
}

TEST_F(JournalFileTest, SaveFailuresAreReportedAndKeepTheJournalAndTheOldFile) {
  // A plain file stands where the folder should be, so the folder cannot be made.
  WriteBytes(dir / "plain", "x");
  const FileResult<void> noFolder = SaveJournal(dir / "plain" / "journal.txt", journal);
  ASSERT_FALSE(noFolder);
  EXPECT_THAT(noFolder.error().message, HasSubstr("plain"));

  // With a directory in the file's place the save must fail and leave the directory standing, even
  // though an open of the same path succeeds as Missing.
  fs::create_directories(file);
  EXPECT_FALSE(SaveJournal(file, journal));
  EXPECT_TRUE(fs::is_directory(file));
  fs::remove(file);

  WriteBytes(file, "old\r\n");
  // A hundred lines of 102 bytes with their breaks come to 10200 bytes, far over the limit of 1000
  // set below, so the write fails partway.
  for (int i = 0; i < 100; ++i) journal.Append(std::string(100, 'n'));
  {
    FileSizeLimit limit(1000);
    const FileResult<void> tooLarge = SaveJournal(file, journal);
    ASSERT_FALSE(tooLarge);
    EXPECT_THAT(tooLarge.error().message, HasSubstr("journal.txt"));
  }
  EXPECT_EQ(ReadBytes(file), "old\r\n");
  // The hundred lines added and the fixture's one: the failed save has neither dropped a line nor
  // taken in "old" from the file.
  EXPECT_EQ(journal.size(), 101u);
  EXPECT_EQ(journal.line(100), "unsaved");
}

}  // namespace
}  // namespace didada
