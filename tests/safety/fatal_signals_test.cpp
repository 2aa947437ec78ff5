/*
 * Kills a forked child in several ways and checks that its key was released first. The child
 * installs the handlers, registers a port that writes each release into a pipe, and ends itself.
 * The parent closes its own write end, waits for the child and then reads, so the bytes show the
 * release and the wait status shows how the child ended. The last test drops the registration
 * before the abort and expects an empty pipe.
 */
#include "safety/fatal_signals.hpp"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "safety/pipe_port.hpp"

namespace didada {
namespace {

using testing::PipePort;

[[noreturn]] void WriteToAnInaccessiblePage() {
  // A page without access rights makes the write a real memory fault, not a raised signal.
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
  // Reached only if the write did not fault; the child then dies of SIGABRT and the SIGSEGV check
  // fails.
  std::abort();
}

struct Way {
  const char* name;
  void (*end)();
  int signal;  // 0: an exit() with status 1
};

constexpr Way kWays[] = {
    {"fault", &WriteToAnInaccessiblePage, SIGSEGV},  {"abort", [] { std::abort(); }, SIGABRT},
    {"bus", [] { ::raise(SIGBUS); }, SIGBUS},        {"illegal", [] { ::raise(SIGILL); }, SIGILL},
    {"arithmetic", [] { ::raise(SIGFPE); }, SIGFPE}, {"exit inside a library", [] { std::exit(1); }, 0},
};

class FatalSignalTest : public ::testing::TestWithParam<Way> {};

// The hold is set before the key is released, so a worker that goes on running keys nothing
// more; exit() releases again once the worker has had time to see it.
TEST_P(FatalSignalTest, TheKeyIsHeldAndReleasedThenTheDefaultActionRuns) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    InstallFatalSignalRelease();
    // Declared before the port and the registration, which refer to it, so it is destroyed after
    // them.
    KeyHold hold;
    PipePort port(fds[1], &hold);
    FatalSignalRelease registration(port);
    registration.HoldKeying(hold);
    // If this returned, status 5 would fail both branches below: it is neither a signal nor status
    // 1.
    GetParam().end();
    ::_exit(5);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  char got[4] = {};
  EXPECT_EQ(::read(fds[0], got, sizeof got), GetParam().signal == 0 ? 2 : 1);
  // The zeroed buffer ends the string after the bytes read. A 'U' here would mean the key was
  // released before the hold was set.
  EXPECT_EQ(std::string(got), GetParam().signal == 0 ? "HH" : "H");
  ::close(fds[0]);
  if (GetParam().signal == 0) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FatalSignalTest, ::testing::ValuesIn(kWays), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // Test names may hold only letters, digits and underscores, so "exit inside a library" becomes
    // "exit_inside_a_library".
    if (c == ' ') c = '_';
  }
  return name;
});

TEST(FatalSignalRelease, NothingIsReleasedOnceThePortIsGone) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    InstallFatalSignalRelease();
    { FatalSignalRelease registration(*new PipePort(fds[1])); }
    std::abort();
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  char got = 0;
  // Zero means end of file: the child's death closed the last write end and no release byte was
  // written.
  EXPECT_EQ(::read(fds[0], &got, 1), 0);
  ::close(fds[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
}

}  // namespace
}  // namespace didada
