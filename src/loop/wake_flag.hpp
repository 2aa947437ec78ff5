#pragma once

#include <atomic>

namespace didada {

// At most one pending wake-up of the GUI thread, through a Linux eventfd: the worker hands
// something over (queue push, new state published) and then calls Request(), which writes the
// eventfd only when no wake is pending, so the worker never locks, allocates or calls into the
// GUI's toolkit. The GUI thread watches Fd() for reading (a socket notifier) and calls
// Acknowledge() before it looks at what was handed over, so whatever was handed over before a
// Request() that found a wake pending is seen by that pending wake: nothing is missed and the
// GUI is never flooded.
class WakeFlag {
 public:
  // Throws std::system_error when the kernel refuses an eventfd.
  WakeFlag();
  ~WakeFlag();
  WakeFlag(const WakeFlag&) = delete;
  WakeFlag& operator=(const WakeFlag&) = delete;

  // Worker thread: one atomic exchange and, at most once per acknowledged wake, one write(2).
  void Request();
  // GUI thread, before reading what the worker handed over: empties the eventfd, so the
  // descriptor stops being readable, and lets the next Request() wake again.
  void Acknowledge();
  // Readable while a wake is pending. Owned by the flag.
  int Fd() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> pending_{false};
};

}  // namespace didada
