/*
 * Checks that quit signals reach the program as bytes on a descriptor it can poll, and that a
 * third one ends a quit that hangs. The first test raises a signal in its own process and goes on;
 * the second needs a forked child, because the third signal exits the process, and reads the key
 * release from a pipe. The last compares the SIGTERM handler before and after the object's life.
 */
#include "safety/quit_signals.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "safety/fatal_signals.hpp"
#include "safety/pipe_port.hpp"

namespace didada {
namespace {

class QuitSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalsTest, ASignalBecomesOneReadableByteAndTheProgramGoesOn) {
  QuitSignals signals;
  ASSERT_TRUE(signals.ok());
  EXPECT_EQ(signals.TakeSignal(), 0);  // nothing yet, and no blocking
  ::raise(GetParam());
  pollfd ready{signals.descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 1000), 1);
  EXPECT_EQ(signals.TakeSignal(), GetParam());
  EXPECT_EQ(signals.TakeSignal(), 0);
}

using testing::PipePort;

TEST_P(QuitSignalsTest, TheThirdSignalEndsAQuitThatHangsWithTheKeyUp) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    PipePort port(fds[1]);
    FatalSignalRelease registration(port);
    QuitSignals signals;
    ::raise(GetParam());
    ::raise(SIGINT);  // an impatient second Ctrl-C changes nothing
    // Signals come out in the order they were raised. Taking both does not reset the count, so the
    // next one is still the third.
    if (signals.TakeSignal() != GetParam() || signals.TakeSignal() != SIGINT) ::_exit(3);
    ::raise(GetParam());
    ::_exit(4);  // not reached
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit status follows the shell's convention: SIGTERM is 15, so 143.
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());
  char got = 0;
  EXPECT_EQ(::read(fds[0], &got, 1), 1);
  // The port was given no hold, so its release byte is 'U'.
  EXPECT_EQ(got, 'U');
  ::close(fds[0]);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(QuitSignals, TheEarlierHandlersComeBack) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  { QuitSignals signals; }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace didada
