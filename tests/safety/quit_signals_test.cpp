#include "safety/quit_signals.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_P(QuitSignalsTest, ASecondSignalOfTheSameKindEndsAQuitThatHangs) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QuitSignals signals;
    ::raise(GetParam());
    if (signals.TakeSignal() != GetParam()) ::_exit(3);
    ::raise(GetParam());
    ::_exit(4);  // not reached: the default action ends the child
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), GetParam());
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
