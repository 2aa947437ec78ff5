#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace didada {

// One closed one-second gate window of the loop-rate count.
struct GateWindow {
  std::uint64_t passes = 0;   // passes counted in the window, 0..9 999 999
  std::int64_t lengthNs = 0;  // the window's true length: from the previous gate, or from the loop's start when
                              // that came later, to this gate

  // LoopRate: passes per second of the window, to the nearest integer, halves to even. The
  // first window, open before the loop started, gives the full-second rate too; with the
  // loop's fixed tick it is 1/τ. 0 while no pass has been counted.
  std::int64_t LoopRate() const {
    if (passes == 0 || lengthNs <= 0) return 0;
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(passes) * 1e9 / static_cast<double>(lengthNs)));
  }
};

// StationLoop passes since the last one-second gate. Incremented by the worker, read and
// cleared by the GUI thread in one atomic step, so no pass is lost or counted in two windows.
class PassCounter {
 public:
  // The pass count of the station wraps after 9 999 999 to 0.
  static constexpr std::uint64_t kWrap = 10'000'000;

  // Worker thread, once, before its first pass: the CLOCK_MONOTONIC time of pass 0.
  void MarkLoopStart(std::int64_t startNs) { loopStartNs_.store(startNs, std::memory_order_release); }

  // Worker thread, every pass. Release: a gate that sees the pass also sees the loop's start.
  void Increment() { count_.fetch_add(1, std::memory_order_release); }

  // GUI thread: the passes of the window that has just closed, 0..9 999 999; restarts the count.
  std::uint64_t Take() { return count_.exchange(0, std::memory_order_acquire) % kWrap; }

  // GUI thread, at the gate, instead of Take: closes the window at nowNs (CLOCK_MONOTONIC) and
  // gives its passes with its true length, from which GateWindow::LoopRate comes.
  GateWindow TakeWindow(std::int64_t nowNs) {
    GateWindow window;
    window.passes = Take();
    const std::int64_t loopStart = loopStartNs_.load(std::memory_order_acquire);
    if (loopStart != kNotStarted) window.lengthNs = nowNs - std::max(lastGateNs_, loopStart);
    lastGateNs_ = nowNs;
    return window;
  }

 private:
  static constexpr std::int64_t kNotStarted = std::numeric_limits<std::int64_t>::min();

  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::int64_t> loopStartNs_{kNotStarted};
  std::int64_t lastGateNs_ = kNotStarted;  // GUI thread only
};

}  // namespace didada
