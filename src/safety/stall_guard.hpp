#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "loop/key_hold.hpp"
#include "port/port.hpp"

namespace didada {

// What the stall guard watches of the station loop. The loop owns the atomics; they and the
// port outlive the guard.
struct LoopWatch {
  const std::atomic<std::uint64_t>& passes;  // passes finished, never reset; written by the worker
  const std::atomic<bool>& keyDown;          // the keying line as the worker last wrote it
  KeyHold& hold;                             // held here; the loop then writes key-up and ignores the keyer
  Port& port;
};

// A thread that writes key-up when the worker has not finished a pass for `limit` while the
// key is down (the loop wakes at least every 50 ms while it is, however long a unit lasts) (a worker stuck in the
// kernel, starved or deadlocked would otherwise leave the transmitter sending a carrier).
//
// It never races the worker for the port's state: it holds `hold` first and then calls only
// Port::ReleaseKeyNow(), one system call that reads what was fixed when the port was opened
// and touches nothing the worker uses. A key-down write the stuck worker still had in flight
// may land after that release, so the release is repeated every `repeat` for as long as the
// stall lasts; and once the worker moves again, `hold` makes its next write key-up. The hold
// stays until the station releases it (it tells the operator first); the guard never does. Stopped and joined by the
// destructor, which must run before the port goes.
class StallGuard {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StallGuard(LoopWatch watch, Clock::duration limit = std::chrono::milliseconds(250),
                      Clock::duration repeat = std::chrono::milliseconds(100));
  ~StallGuard();
  StallGuard(const StallGuard&) = delete;
  StallGuard& operator=(const StallGuard&) = delete;

  // Stalls caught so far (any thread).
  std::uint64_t stalls() const { return stalls_.load(); }

 private:
  void Watch(std::stop_token stop);

  LoopWatch watch_;
  const Clock::duration limit_;
  const Clock::duration repeat_;
  std::atomic<std::uint64_t> stalls_{0};
  std::jthread thread_;  // last: started once the rest exists
};

}  // namespace didada
