#include <cstdint>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "log/qso_log.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

// The child: writes contacts numbered from `first` one by one and, after each commit, tells
// the parent its number through the pipe. Never returns.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, std::int64_t first, int pipeOut) {
  auto log = QsoLog::Open(file);
  if (!log) _exit(3);
  for (std::int64_t n = first;; ++n) {
    QsoRecord record;
    record.call = "R" + std::to_string(n % 10) + "ABC";
    record.startUtc = 1'766'600'000 + n * 120;
    record.endUtc = record.startUtc;
    record.band = "20m";
    record.comment = std::to_string(n);
    record.journalLines.assign(static_cast<std::size_t>(500 + n % 3000), 'j');
    if (!(*log)->Add(record)) _exit(4);
    if (write(pipeOut, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
  }
}

TEST(QsoLogCrash, AKillDuringWritesLosesAtMostTheContactBeingWritten) {
  testing::TempFolder folder;
  const auto file = LogFilePath(folder.path());
  std::int64_t acknowledged = 0;  // contacts the children reported as written
  // Kills after different numbers of commits, so that some land inside a transaction.
  for (const int commits : {1, 7, 23, 40, 61, 3, 90, 15}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteUntilKilled(file, acknowledged, fds[1]);
    }
    close(fds[1]);
    std::int64_t last = -1;
    for (int i = 0; i < commits; ++i) ASSERT_EQ(read(fds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The writer ran on while the parent read: what it acknowledged before it died is in the
    // pipe still, and counts.
    for (std::int64_t n = 0; read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);) last = n;
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << WEXITSTATUS(status);

    auto log = QsoLog::Open(file);
    ASSERT_TRUE(log) << log.error().message;
    auto all = (*log)->All();
    ASSERT_TRUE(all);
    // Everything acknowledged is there, at most the one in flight besides, and nothing torn.
    ASSERT_GE(static_cast<std::int64_t>(all->size()), last + 1);
    ASSERT_LE(static_cast<std::int64_t>(all->size()), last + 2);
    for (std::size_t i = 0; i < all->size(); ++i) EXPECT_EQ((*all)[i].comment, std::to_string(i));
    acknowledged = static_cast<std::int64_t>(all->size());
  }
}

}  // namespace
}  // namespace didada
