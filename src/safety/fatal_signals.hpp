#pragma once

#include "port/port.hpp"

namespace didada {

// For the ways out that cannot be orderly: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) and exit() called from inside a library (a lost display connection). The handler
// calls ReleaseKeyNow() of the registered port — one async-signal-safe system call — and then
// lets the signal's default action run (a core dump where the system keeps them). Installed
// once by the main thread, on an alternate stack so that a stack overflow is caught too.
void InstallFatalSignalRelease();

// ReleaseKeyNow() of the registered port, if there is one; async-signal-safe.
void ReleaseRegisteredKeyNow() noexcept;

// The port the handler releases while this object lives; one at a time. Made right after
// the port is opened and destroyed before the port is.
class FatalSignalRelease {
 public:
  explicit FatalSignalRelease(Port& port);
  ~FatalSignalRelease();
  FatalSignalRelease(const FatalSignalRelease&) = delete;
  FatalSignalRelease& operator=(const FatalSignalRelease&) = delete;
};

}  // namespace didada
