/*
 * Checks that journal entries outlive a run that is killed before it saves. Every entry goes into
 * a recovery file as it is made; the next Open offers what earlier runs left in leftOver(), oldest
 * first, and the offer is then put back into the journal or discarded. Forget drops the run's
 * entries once the journal itself is saved. The killed runs are real forked processes, so no
 * destructor gets to tidy up after them.
 */
#include "journal/journal_recovery.hpp"

#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/data_files.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Uses EXPECT because gtest's ASSERT macros return without a value and fit only void functions. A
// failed open marks the test as failed and gives null.
std::unique_ptr<JournalRecovery> OpenRecovery(const fs::path& journal) {
  FileResult<std::unique_ptr<JournalRecovery>> recovery = JournalRecovery::Open(journal);
  EXPECT_TRUE(recovery) << recovery.error().message;
  return recovery ? std::move(*recovery) : nullptr;
}

// A station run that makes its entries and is then killed with no chance to clean up.
void RunKilled(const fs::path& journal, std::vector<std::string> entries) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileResult<std::unique_ptr<JournalRecovery>> recovery = JournalRecovery::Open(journal);
    // The child leaves by _exit and so never returns into the test runner. Codes 3 and 4 tell a
    // failed open from a failed append, and either one fails the signal check in the parent.
    if (!recovery) ::_exit(3);
    for (const std::string& entry : entries) {
      if (!(*recovery)->Append(entry)) ::_exit(4);
    }
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

std::vector<std::string> Lines(const Journal& journal) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < journal.size(); ++i) lines.push_back(journal.line(i));
  return lines;
}

class JournalRecoveryTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // The folder is not made here; Open creates it when it is missing.
  fs::path journalFile = dir / "data" / "ЖУРНАЛ.txt";
};

TEST_F(JournalRecoveryTest, EntriesOfARunKilledWithoutSavingAreOfferedBackOnTop) {
  fs::create_directories(journalFile.parent_path());
  WriteBytes(journalFile, "saved\r\n");
  RunKilled(journalFile, {"A", "B", "C"});

  auto recovery = OpenRecovery(journalFile);
  EXPECT_THAT(recovery->leftOver(), ElementsAre("A", "B", "C"));
  Journal journal;
  journal.Replace({"saved"});  // the start-up open
  journal.Append("Э");
  const FileResult<void> putBack = recovery->PutBack(journal);
  ASSERT_TRUE(putBack) << putBack.error().message;
  // The entries go back as if appended in the order A, B, C, so C ends on top, above even the line
  // added since start-up.
  EXPECT_THAT(Lines(journal), ElementsAre("C", "B", "A", "Э", "saved"));
  EXPECT_TRUE(journal.unsaved());
  EXPECT_THAT(recovery->leftOver(), IsEmpty());
  EXPECT_FALSE(fs::exists(recovery->earlierFile()));
  // Put back, they are this run's unsaved entries: a kill now still keeps them.
  EXPECT_EQ(ReadBytes(recovery->file()), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(ReadBytes(journalFile), "saved\r\n");  // the journal file is never written here
}

TEST_F(JournalRecoveryTest, AnOfferNotYetAnsweredSurvivesTheNextKill) {
  RunKilled(journalFile, {"A"});
  RunKilled(journalFile, {"B"});  // opened, did not answer, made an entry, killed
  auto recovery = OpenRecovery(journalFile);
  // The second run left A unanswered, so its own entry B joins the offer after A and does not
  // replace it.
  EXPECT_THAT(recovery->leftOver(), ElementsAre("A", "B"));
  recovery->DiscardLeftOver();
  EXPECT_THAT(recovery->leftOver(), IsEmpty());
  // Closed before the next open, so that the empty offer is read from disk and does not come from
  // this object's memory.
  recovery.reset();
  EXPECT_THAT(OpenRecovery(journalFile)->leftOver(), IsEmpty());
}

TEST_F(JournalRecoveryTest, ForgottenEntriesAreNotOfferedAgain) {
  {
    auto recovery = OpenRecovery(journalFile);
    EXPECT_THAT(recovery->leftOver(), IsEmpty());
    // A braced list is evaluated left to right, so append, forget and append all run in this order
    // before the loop checks the first result.
    for (const FileResult<void>& step : {recovery->Append("saved later"),
                                         recovery->Forget(),  // the journal was saved
                                         recovery->Append("after the save")}) {
      ASSERT_TRUE(step) << step.error().message;
    }
  }
  // The run above closed normally, yet its last entry is offered: closing does not drop entries
  // that were neither saved nor forgotten.
  EXPECT_THAT(OpenRecovery(journalFile)->leftOver(), ElementsAre("after the save"));
}

TEST_F(JournalRecoveryTest, AFolderThatCannotBeMadeIsAnError) {
  WriteBytes(dir / "plain", "x");
  const FileResult<std::unique_ptr<JournalRecovery>> recovery = JournalRecovery::Open(dir / "plain" / "ЖУРНАЛ.txt");
  ASSERT_FALSE(recovery);
  EXPECT_THAT(recovery.error().message, ::testing::HasSubstr("plain"));
  EXPECT_NE(recovery.error().errorNumber, 0);
}

}  // namespace
}  // namespace didada
