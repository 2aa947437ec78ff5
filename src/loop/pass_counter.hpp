#pragma once

#include <atomic>
#include <cstdint>

namespace didada {

// StationLoop passes since the last one-second gate. Incremented by the worker, read and
// cleared by the GUI thread in one atomic step, so no pass is lost or counted in two windows.
class PassCounter {
 public:
  // The pass count of the station wraps after 9 999 999 to 0.
  static constexpr std::uint64_t kWrap = 10'000'000;

  // Worker thread, every pass.
  void Increment() { count_.fetch_add(1, std::memory_order_relaxed); }

  // GUI thread: the passes of the window that has just closed, 0..9 999 999; restarts the count.
  std::uint64_t Take() { return count_.exchange(0, std::memory_order_relaxed) % kWrap; }

 private:
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace didada
