#include "safety/fatal_signals.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <time.h>

namespace didada {
namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Read from the handler: lock-free atomics are safe there.
std::atomic<Port*> registeredPort{nullptr};
std::atomic<KeyHold*> registeredHold{nullptr};
static_assert(std::atomic<Port*>::is_always_lock_free);
static_assert(std::atomic<KeyHold*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The hold wakes the worker; if it runs at all, it has seen the hold by then.
constexpr timespec kWorkerSeesHold{0, 2'000'000};

// exit(): unlike a signal handler this may wait, and the worker is still running.
void ReleaseRegisteredPortAtExit() {
  ReleaseRegisteredKeyNow();
  if (registeredHold.load() == nullptr) return;
  ::nanosleep(&kWorkerSeesHold, nullptr);
  ReleaseRegisteredKeyNow();
}

void OnFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  ReleaseRegisteredKeyNow();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signalNumber, &defaultAction, nullptr);
  errno = savedErrno;
  // Blocked while the handler runs, so it comes as soon as the handler returns, now with the
  // default action; a fault would also come again by itself at the same instruction.
  ::raise(signalNumber);
}

}  // namespace

void ReleaseRegisteredKeyNow() noexcept {
  if (KeyHold* hold = registeredHold.load()) hold->Hold();
  if (Port* port = registeredPort.load()) port->ReleaseKeyNow();
}

void InstallFatalSignalRelease() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  static char alternateStack[1 << 16];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_handler = &OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (const int signalNumber : kFatalSignals) ::sigaction(signalNumber, &action, nullptr);
}

FatalSignalRelease::FatalSignalRelease(Port& port) {
  // Registered with the first port, after whatever the port registered when it opened (the
  // key log writing itself out), so that exit() runs this first: the key goes up before
  // anything waits for the disk.
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&ReleaseRegisteredPortAtExit); });
  registeredPort.store(&port);
}

FatalSignalRelease::~FatalSignalRelease() {
  registeredHold.store(nullptr);
  registeredPort.store(nullptr);
}

void FatalSignalRelease::HoldKeying(KeyHold& hold) { registeredHold.store(&hold); }

}  // namespace didada
