/*
 * Links the signal handler to the event loop through a non-blocking pipe and file-level atomics,
 * since a handler receives no object pointer. The constructor publishes the write end before it
 * installs the handlers, and the destructor restores the old handlers before it withdraws and
 * closes that end.
 */
#include "safety/quit_signals.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "safety/fatal_signals.hpp"

namespace didada {
namespace {

constexpr std::array kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler, so a lock-free atomic rather than a member.
std::atomic<int> quitWriteFd{-1};
std::atomic<int> signalsCome{0};
constexpr int kSignalsToGiveUp = 3;
std::array<struct sigaction, kQuitSignals.size()> previous{};

void OnQuitSignal(int signalNumber) {
  // The handler may interrupt code that is about to read errno after its own failed call.
  const int savedErrno = errno;
  // fetch_add returns the old count, so the third signal gets 2 and 2 + 1 reaches the limit; for
  // SIGTERM (15) the exit status is 143.
  if (signalsCome.fetch_add(1) + 1 >= kSignalsToGiveUp) {
    ReleaseRegisteredKeyNow();
    ::_exit(128 + signalNumber);
  }
  const int fd = quitWriteFd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a quit request; nothing more to say.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  readFd_ = fds[0];
  writeFd_ = fds[1];
  quitWriteFd.store(writeFd_);
  signalsCome.store(0);
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    // A failure at index 2 restores handlers 1 and 0, the ones already replaced.
    if (::sigaction(kQuitSignals[i], &action, &previous[i]) != 0) {
      while (i-- > 0) ::sigaction(kQuitSignals[i], &previous[i], nullptr);
      quitWriteFd.store(-1);
      ::close(readFd_);
      ::close(writeFd_);
      readFd_ = writeFd_ = -1;
      return;
    }
  }
}

QuitSignals::~QuitSignals() {
  if (readFd_ < 0) return;
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) ::sigaction(kQuitSignals[i], &previous[i], nullptr);
  quitWriteFd.store(-1);
  ::close(readFd_);
  ::close(writeFd_);
}

int QuitSignals::TakeSignal() {
  if (readFd_ < 0) return 0;
  unsigned char byte = 0;
  ssize_t got;
  do {
    got = ::read(readFd_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  // An empty pipe makes read fail with EAGAIN, which becomes 0.
  return got == 1 ? byte : 0;
}

}  // namespace didada
