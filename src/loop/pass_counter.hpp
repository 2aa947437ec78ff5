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
  std::int64_t lengthNs = 0;  // the window's true length in pass time; 0 when the passes had no time

  // LoopRate: passes per second of the window, to the nearest integer, halves to even. The
  // length is taken from the passes' own times (pass k at t0 + k·τ), so the first window,
  // open before the loop started, gives the full-second rate, a gate that fires late or finds
  // the loop catching up changes nothing, and with the loop's fixed tick the rate is 1/τ;
  // time the loop dropped after a long stall shows as a lower rate. Passes without a time
  // (driven by hand) give the count itself.
  std::int64_t LoopRate() const {
    if (lengthNs <= 0) return static_cast<std::int64_t>(passes);
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(passes) * 1e9 / static_cast<double>(lengthNs)));
  }
};

// StationLoop passes since the last one-second gate. Incremented by the worker, read and
// cleared by the GUI thread in one atomic step, so no pass is lost or counted in two windows.
class PassCounter {
 public:
  // The pass count of the station wraps after 9 999 999 to 0.
  static constexpr std::uint64_t kWrap = 10'000'000;

  // Worker thread, once, before its first pass: the time one tick before pass 0, where the
  // first window's pass time begins.
  void MarkLoopStart(std::int64_t boundaryNs) { loopStartNs_.store(boundaryNs, std::memory_order_release); }

  // Worker thread, every pass: a pass without a time.
  void Increment() { count_.fetch_add(1, std::memory_order_relaxed); }
  // Worker thread, every pass: a pass with its own time.
  void CountPass(std::int64_t passTimeNs) {
    count_.fetch_add(1, std::memory_order_relaxed);
    lastPassNs_.store(passTimeNs, std::memory_order_release);
  }

  // Worker thread: `passes` passes at once, the last of them at lastPassTimeNs.
  void CountPasses(std::uint64_t passes, std::int64_t lastPassTimeNs) {
    count_.fetch_add(passes, std::memory_order_relaxed);
    lastPassNs_.store(lastPassTimeNs, std::memory_order_release);
  }

  // GUI thread: the passes of the window that has just closed, 0..9 999 999; restarts the count.
  std::uint64_t Take() { return count_.exchange(0, std::memory_order_relaxed) % kWrap; }

  // GUI thread, at the gate, instead of Take: the passes of the window that has just closed
  // with its length, from the last pass of the window before (or one tick before pass 0) to
  // the last pass of this one. A pass counted while the gate reads may fall to either side:
  // one pass in a window, and the next window makes it up.
  GateWindow TakeWindow() {
    const std::int64_t last = lastPassNs_.load(std::memory_order_acquire);
    GateWindow window;
    window.passes = Take();
    if (last == kNone) return window;
    const std::int64_t from = lastGateNs_ != kNone ? lastGateNs_ : loopStartNs_.load(std::memory_order_acquire);
    if (from != kNone) window.lengthNs = last - from;
    lastGateNs_ = last;
    return window;
  }

 private:
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();

  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::int64_t> loopStartNs_{kNone};
  std::atomic<std::int64_t> lastPassNs_{kNone};
  std::int64_t lastGateNs_ = kNone;  // GUI thread only: the last pass time of the window before
};

}  // namespace didada
