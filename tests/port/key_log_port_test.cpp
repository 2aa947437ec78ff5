/*
 * Drives KeyLogPort, which writes a line to a file for each key write and hands the port calls on
 * to the port it wraps, here a LoopbackPort. Most of the checks key through the log and then read
 * back either the file or the levels the loopback heard. Time comes from a clock the tests move by
 * hand, so the logged microseconds are exact. The file fills while the port is open, so tests that
 * look at it early poll with a deadline.
 */
#include "port/key_log_port.hpp"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "port/loopback_port.hpp"
#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using namespace std::chrono_literals;
using testing::ReadFile;
using testing::TempFolder;
using Clock = std::chrono::steady_clock;

// Shared by the tests of this file and not set back between them: the log holds differences, so
// the starting value does not matter.
Clock::time_point fakeNow = Clock::time_point{} + 100h;
Clock::time_point FakeNow() { return fakeNow; }

// Open takes `inner` by reference and on success moves it into the log; the caller's parameter is
// then empty.
std::unique_ptr<KeyLogPort> OpenLog(std::unique_ptr<Port> inner, const std::filesystem::path& file) {
  auto opened = KeyLogPort::Open(inner, file, &FakeNow);
  EXPECT_TRUE(opened.ok());
  return *std::move(opened);
}

TEST(KeyLogPort, OneLinePerWriteInMicrosecondsSinceTheLoopStart) {
  TempFolder folder;
  const auto file = folder.path() / "keys.log";
  {
    auto log = OpenLog(std::make_unique<LoopbackPort>(), file);
    fakeNow += 3ms;
    log->SetKeyingLine(false);  // before the loop: counted from the opening
    // Moves the zero of the log: the clock stands still here, so the next write is logged at 0,
    // not at 3000.
    log->OnLoopStart(fakeNow);
    log->SetKeyingLine(true);
    fakeNow += 82'500us;
    log->SetKeyingLine(true);  // every write is logged, changed or not
    // 3'600'000'000 µs on top of 82'500 gives 3600082500, more than a signed 32-bit count could
    // hold.
    fakeNow += 1h;
    log->SetKeyingLine(false);
    // Written as it goes: on disk well before the port goes.
    const auto deadline = Clock::now() + 2s;
    while (ReadFile(file).size() < 31 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ReadFile(file), "3000 0\n0 1\n82500 1\n3600082500 0\n");
  }
  // The port's end writes the key up, and that write is logged too.
  EXPECT_EQ(ReadFile(file), "3000 0\n0 1\n82500 1\n3600082500 0\n3600082500 0\n");
}

// A library may end the program with exit(), which runs no destructor of the station's.
TEST(KeyLogPort, AnExitWithoutDestructorsStillWritesTheRingOut) {
  TempFolder folder;
  const auto file = folder.path() / "keys.log";
  // The exit needs a process of its own, or it would end the test program.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // release() gives up ownership, so no destructor can flush the file or add its closing key-up.
    auto* log = OpenLog(std::make_unique<LoopbackPort>(), file).release();
    log->OnLoopStart(fakeNow);
    // The clock is not moved, so each line starts with 0; the last write, i = 2999, is odd and so
    // key-up.
    for (int i = 0; i < 3000; ++i) log->SetKeyingLine(i % 2 == 0);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string logged = ReadFile(file);
  // Exactly 3000: records still waiting at exit are written, and no key-up is added as the
  // destructor would do.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3000);
  EXPECT_TRUE(logged.ends_with("0 0\n"));
}

TEST(KeyLogPort, AFullDiskIsReportedOnceAndTheKeyingGoesOn) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the error comes up only
  // once records go to disk.
  auto log = OpenLog(std::make_unique<LoopbackPort>(), "/dev/full");
  for (int i = 0; i < 1000; ++i) log->SetKeyingLine(i % 2 == 0);
  const auto deadline = Clock::now() + 2s;
  while (log->problems().writeError == 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(log->problems().writeError, ENOSPC);
  // The failed write is told by writeError alone; it does not count as lost records.
  EXPECT_EQ(log->problems().lostRecords, 0u);
  const auto heard = log->NextTimedLevels(Port::kNever);
  ASSERT_TRUE(heard);
  EXPECT_FALSE(heard->levels.signal) << "the last write was key-up";
}

TEST(KeyLogPort, PassesEverythingToTheWrappedPort) {
  TempFolder folder;
  auto log = OpenLog(std::make_unique<LoopbackPort>(), folder.path() / "keys.log");
  const auto idle = log->NextTimedLevels(Port::kNever);
  ASSERT_TRUE(idle);
  EXPECT_FALSE(idle->levels.signal);
  log->SetKeyingLine(true);
  const auto heard = log->NextTimedLevels(Port::kNever);
  ASSERT_TRUE(heard);
  EXPECT_TRUE(heard->levels.signal);
  EXPECT_EQ(log->Polled(), false);
  // The loopback's own answer, handed through: it asks for no wake-up.
  EXPECT_EQ(log->OnPassTime(5), Port::kNever);
}

TEST(KeyLogPort, AFileThatCannotBeCreatedIsAnError) {
  TempFolder folder;
  std::unique_ptr<Port> inner = std::make_unique<LoopbackPort>();
  // The folder "no" does not exist, and the log creates the file only, not the folders above it.
  auto opened = KeyLogPort::Open(inner, folder.path() / "no" / "keys.log");
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(inner, nullptr);  // the port stays with the caller
  const PortError& error = opened.error();
  EXPECT_EQ(error.kind, PortErrorKind::KeyLog);
  EXPECT_EQ(error.device, (folder.path() / "no" / "keys.log").string());
  EXPECT_EQ(error.reason, testing::W("нет такого файла или папки"));
}

}  // namespace
}  // namespace didada
