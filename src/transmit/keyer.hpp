#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace didada {

// How far the keyer has got, as of one unit tick.
struct KeyerProgress {
  std::uint64_t unitsTaken = 0;        // units taken from KeyQueue since start
  std::uint64_t lastAppendedSend = 0;  // id of the last send moved from PendingPattern into KeyQueue (0: none)
  bool anyUnitKeyed = false;           // false until the first unit is keyed
};

// What Send did. Ids count from 1 in the order of the sends. replacedPending: the send before
// this one (id - 1) had not yet reached KeyQueue and is dropped; it is never keyed.
struct SendResult {
  std::uint64_t id;
  bool replacedPending;
};

// Plays KeyPatterns out on the keying line, one pattern character per unit of U StationLoop
// passes: U is UnitLoops, or the receiver's DotEstimate while "Авто" is on.
//
// Threads: Send, SetUnitLoops and SetAuto are called by the GUI thread; OnPass, KeyQueue and
// UnitCounter by the worker thread only; Progress by any thread. The worker never locks or
// waits: PendingPattern is handed over by one atomic pointer exchange, and the progress is
// published with a sequence counter that only readers ever retry on.
class Keyer {
 public:
  // Reserves KeyQueue's room on the constructing thread, so that the worker neither allocates
  // nor takes page faults when a text of up to kReservedUnits units is appended.
  Keyer();
  Keyer(const Keyer&) = delete;
  Keyer& operator=(const Keyer&) = delete;
  ~Keyer();

  // GUI thread. PendingPattern := pattern, whole: a pattern not yet moved to KeyQueue is
  // replaced, not extended, and the result says so.
  SendResult Send(std::string pattern);
  // GUI thread. The operator's Stop: a pattern still pending is dropped at once (its id is
  // returned, 0 for none), and the worker empties KeyQueue and puts the key up at its next
  // pass. The units it drops count as taken, so the progress still describes KeyQueue.
  std::uint64_t Stop();
  // GUI thread. nullopt: not computed yet, which counts as 0 (a unit every pass).
  void SetUnitLoops(std::optional<std::int64_t> unitLoops);
  // GUI thread. The transmit "Авто" flag.
  void SetAuto(bool on);
  std::optional<std::int64_t> UnitLoops() const;
  bool Auto() const;

  // Worker thread, step 4 of every StationLoop pass. dotEstimate: the receiver's DotEstimate
  // now, in passes; read only while "Авто" is on. Returns the keying-line state to write
  // (true = key down) when a unit tick takes a unit, nullopt when nothing is written this pass.
  std::optional<bool> OnPass(std::int64_t dotEstimate) {
    if (stop_.load(std::memory_order_relaxed)) return TakeStop();
    if (++unitCounter_ > kUnitCounterMax) unitCounter_ = 0;
    const std::int64_t unit =
        auto_.load(std::memory_order_relaxed) ? dotEstimate : unitLoops_.load(std::memory_order_relaxed);
    if (unitCounter_ < unit) return std::nullopt;
    unitCounter_ = 0;
    return UnitTick();
  }

  // No edge to come: the largest int64, as the station loop's Pacer::kNoEdge.
  static constexpr std::int64_t kNoEdge = std::numeric_limits<std::int64_t>::max();

  // Worker thread, after OnPass, with the same dotEstimate: in how many passes (1: the next)
  // a unit tick will change the keying line, so that the loop wakes early enough for it. When
  // the next unit keeps the line as it is, a lower bound: the loop asks again every pass.
  // kNoEdge: nothing is queued or pending. A pending pattern is not looked into (the GUI
  // thread owns it until it is taken); its first unit counts as an edge.
  std::int64_t PassesToNextEdge(std::int64_t dotEstimate) const {
    const std::int64_t unit =
        auto_.load(std::memory_order_relaxed) ? dotEstimate : unitLoops_.load(std::memory_order_relaxed);
    if (stop_.load(std::memory_order_relaxed)) return 1;
    if (unit > kUnitCounterMax) return kNoEdge;  // the counter wraps before it gets there
    // An unset unit (below every counter value) ticks every pass, like 0.
    const std::int64_t toTick = unit <= unitCounter_ ? 1 : unit - unitCounter_;
    if (head_ < queue_.size()) {
      if (!lineWritten_ || IsKeyDown(queue_[head_]) != lineDown_) return toTick;
      return toTick + std::max<std::int64_t>(1, unit);
    }
    if (pending_.load(std::memory_order_relaxed) != nullptr) return toTick;
    return kNoEdge;
  }

  // Any thread: both counters come from the same unit tick.
  KeyerProgress Progress() const;

  // Worker thread: called after each unit tick that took a unit. Set before the worker starts.
  void SetUnitTickListener(std::function<void()> listener);

  // Worker thread (or a test driving the keyer on one thread).
  std::string KeyQueue() const;  // a copy; the signal line is rebuilt by SignalLineModel instead
  std::int64_t UnitCounter() const { return unitCounter_; }

 private:
  struct PendingSend {
    std::uint64_t id;
    std::string pattern;
    PendingSend* nextSpent = nullptr;
  };

  static constexpr std::size_t kReservedUnits = std::size_t{1} << 18;
  // After 99 999 999 the next pass makes the unit counter 0, so a U above that never ends a unit.
  static constexpr std::int64_t kUnitCounterMax = 99'999'999;
  // Below every counter value, so an unset UnitLoops compares exactly like 0.
  static constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();

  std::optional<bool> UnitTick();
  // Worker: honours a Stop; the key is written up even when it already was.
  std::optional<bool> TakeStop();
  // The unit's character read as a decimal number: only a digit 1..9 is non-zero.
  static bool IsKeyDown(char unit) { return unit >= '1' && unit <= '9'; }
  void Append(const std::string& pattern);
  void Retire(PendingSend* send);
  void Publish();

  // Written by the GUI thread, read by the worker.
  std::atomic<PendingSend*> pending_{nullptr};
  std::atomic<std::int64_t> unitLoops_{kUnset};
  std::atomic<bool> auto_{false};
  std::atomic<bool> stop_{false};  // set by Stop, cleared by the worker once KeyQueue is empty
  std::uint64_t lastSendId_ = 0;   // GUI thread only

  // Sends the worker has appended, pushed onto this list and freed by the GUI thread at its
  // next send, so that the worker never releases memory.
  std::atomic<PendingSend*> spent_{nullptr};

  // Worker only. KeyQueue is queue_ from head_ on: taking a unit moves head_, and the consumed
  // front is cut off only when a pattern is appended and it is at least as long as the rest,
  // so a unit tick costs the same for any queue length.
  std::string queue_;
  std::size_t head_ = 0;
  std::int64_t unitCounter_ = 0;  // passes, 0..kUnitCounterMax
  std::uint64_t unitsTaken_ = 0;
  std::uint64_t lastAppended_ = 0;
  bool lineWritten_ = false;  // a unit has been keyed; lineDown_ is its state
  bool lineDown_ = false;
  std::function<void()> listener_;

  // Progress as of the last unit tick: odd sequence while the worker writes the two values.
  std::atomic<std::uint64_t> progressSequence_{0};
  std::atomic<std::uint64_t> publishedUnitsTaken_{0};
  std::atomic<std::uint64_t> publishedLastAppended_{0};
};

}  // namespace didada
