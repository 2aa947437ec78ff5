#pragma once

#include <atomic>
#include <cstdint>

namespace didada {

// Wakes the station's worker from its sleep: the input threads of the ports, the GUI thread
// after a send or a change of the keyer, a stop, a hold. Notifications that come while the
// worker is busy are not lost: its next wait returns at once, and any number of them count
// as one. A Linux futex: no lock, no allocation, one system call per notification that finds
// none pending.
class WorkerWake {
 public:
  // Any thread, also a signal handler (async-signal-safe).
  void Notify() noexcept;

  // Worker only: returns at the CLOCK_MONOTONIC time deadlineNs, or earlier on a Notify since
  // the last return (at once when one is pending), or on a signal. True when notified.
  bool WaitUntil(std::int64_t deadlineNs) noexcept;

 private:
  std::atomic<std::uint32_t> pending_{0};  // 1: notified since the worker last returned
};

// A port's hold on the worker's wake, for its input thread: Notify may come from that thread
// while the station sets or clears the wake from another, and once Set(nullptr) has returned
// no Notify reaches the old wake, so the loop that owned it may go.
class WakeSlot {
 public:
  // The station's thread.
  void Set(WorkerWake* wake) noexcept {
    wake_.store(wake);
    while (notifying_.load() != 0) {
      // An input thread is between its load and its Notify: a few instructions.
    }
  }
  // The input thread.
  void Notify() noexcept {
    notifying_.fetch_add(1);
    if (WorkerWake* wake = wake_.load()) wake->Notify();
    notifying_.fetch_sub(1);
  }

 private:
  std::atomic<WorkerWake*> wake_{nullptr};
  std::atomic<int> notifying_{0};
};

}  // namespace didada
