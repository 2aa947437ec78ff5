#pragma once

#include "loop/key_hold.hpp"
#include "port/port.hpp"

namespace didada {

// For the ways out that cannot be orderly: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) and exit() called from inside a library (a lost display connection). The handler
// sets the registered keying hold (so the worker, which goes on running until the process
// ends, keys nothing more) and calls ReleaseKeyNow() of the registered port — one
// async-signal-safe system call — and then lets the signal's default action run (a core dump
// where the system keeps them). exit() does the same from an atexit handler, and there it
// also waits a moment for the worker to see the hold (its own key-up then reaches the key log)
// and releases once more. Installed once by the main thread, on an alternate stack so that a
// stack overflow is caught too.
void InstallFatalSignalRelease();

// Sets the registered hold, then ReleaseKeyNow() of the registered port, if there are any;
// async-signal-safe.
void ReleaseRegisteredKeyNow() noexcept;

// The port the handler releases while this object lives; one at a time. Made right after
// the port is opened and destroyed before the port is.
class FatalSignalRelease {
 public:
  explicit FatalSignalRelease(Port& port);
  ~FatalSignalRelease();
  // The station loop's hold (held: the loop writes key-up and keys nothing more), taken
  // before every release from here on; it must outlive this object.
  void HoldKeying(KeyHold& hold);
  FatalSignalRelease(const FatalSignalRelease&) = delete;
  FatalSignalRelease& operator=(const FatalSignalRelease&) = delete;
};

}  // namespace didada
