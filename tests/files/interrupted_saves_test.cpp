/*
 * Checks how the temporaries of saves that never finished are recognised and deleted. The name of
 * a temporary carries its target file and the process that made it; removal goes by that name, by
 * whether the process still runs and by the file's age. The tests plant files under such names,
 * run the removal directly or through a whole save, and compare what the folder still holds.
 */
#include "files/interrupted_saves.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "files/data_files.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The number of a process that has ended.
long EndedProcess() {
  // Once waitpid has reaped the child, its number belongs to no running process, so files named
  // with it count as left over. The child leaves by _exit so that it runs none of the test
  // program's exit handlers.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(SaveTemporary, ItsNameSaysWhichFileAndWhichProcess) {
  const fs::path journal = fs::path("/d") / "ЖУРНАЛ.txt";
  long pid = 0;
  EXPECT_TRUE(IsSaveTemporaryOf(SaveTemporaryName(journal), journal, &pid));
  EXPECT_EQ(pid, ::getpid());
  // Two names made by one process for one file differ, so two saves do not share a temporary.
  EXPECT_NE(SaveTemporaryName(journal), SaveTemporaryName(journal));
  // The accepted shape is a dot, the file name, three numbers and .tmp, the process number first.
  // These miss it by one number too few, a letter for the process, a longer ending, another file's
  // name or no leading dot.
  for (const char* other : {"ЖУРНАЛ.txt", ".ЖУРНАЛ.txt.12.3.tmp", ".ЖУРНАЛ.txt.x.1.2.tmp", ".ЖУРНАЛ.txt.1.2.3.tmpx",
                            ".Установки.txt.12.3.4.tmp", "ЖУРНАЛ.txt.12.3.4.tmp", ".ЖУРНАЛ.txt.12.3.4.tmp.tmp"}) {
    EXPECT_FALSE(IsSaveTemporaryOf(other, journal, nullptr)) << other;
  }
}

TEST(RemoveInterruptedSaves, RemovesWhatEndedSavesLeftAndNothingElse) {
  TempFolder dir;
  const fs::path journal = dir / "ЖУРНАЛ.txt";
  const std::string ended = std::to_string(EndedProcess());
  const std::string self = std::to_string(::getpid());
  const std::string deadLeftOver = ".ЖУРНАЛ.txt." + ended + ".0.123.tmp";
  const std::string running = ".ЖУРНАЛ.txt." + self + ".0.5.tmp";
  const std::string oldRunning = ".ЖУРНАЛ.txt." + self + ".1.5.tmp";
  const std::string settings = ".Установки.txt." + ended + ".0.1.tmp";
  for (const std::string& name : {deadLeftOver, running, oldRunning, settings, std::string("ЖУРНАЛ.txt")}) {
    WriteBytes(dir / name, "x");
  }
  // A running process with the right number does not protect a file for ever: set back two hours,
  // this one counts as left over, while the fresh one is kept.
  fs::last_write_time(dir / oldRunning, fs::file_time_type::clock::now() - std::chrono::hours(2));

  // The two are deadLeftOver and oldRunning. The settings temporary stays although its process has
  // ended, because it belongs to another file.
  EXPECT_EQ(RemoveInterruptedSaves(journal), 2);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{running, settings, "ЖУРНАЛ.txt"}));
  EXPECT_EQ(RemoveInterruptedSaves(dir / "missing-folder" / "ЖУРНАЛ.txt"), 0);
}

TEST(RemoveInterruptedSaves, ASaveClearsTheLeftOversOfItsOwnFileFirst) {
  TempFolder dir;
  const fs::path journal = dir / "ЖУРНАЛ.txt";
  const std::string leftOver = ".ЖУРНАЛ.txt." + std::to_string(EndedProcess()) + ".7.42.tmp";
  WriteBytes(dir / leftOver, std::string(100000, 'j'));
  const FileResult<void> written = WriteFileAtomically(journal, "new");
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"ЖУРНАЛ.txt"});
  EXPECT_EQ(ReadBytes(journal), "new");
}

}  // namespace
}  // namespace didada
