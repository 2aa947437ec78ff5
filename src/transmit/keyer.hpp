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
  std::uint64_t stops = 0;             // Stops the worker has carried out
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
  // pass. The units it drops count as taken, so the progress still describes KeyQueue. A Send
  // after it is keyed whole, also one made before the worker has seen the stop.
  std::uint64_t Stop();
  // GUI thread. nullopt: not computed yet, which counts as 0 (a unit every pass).
  void SetUnitLoops(std::optional<std::int64_t> unitLoops);
  // GUI thread. The shape of the signs, in thousandths of a unit: every unit of a dash lasts
  // dashPermille (weight: 1000 keys the dash at three dots, 1500 at four and a half), every unit
  // of a gap between characters or words gapPermille (the stretch of slower overall spacing).
  // Units are told apart by their runs in KeyQueue: two or more key-down units are a dash,
  // three or more key-up units a gap. 1000 and 1000 key every unit at U, as without a shape.
  void SetShape(std::int64_t dashPermille, std::int64_t gapPermille);
  // GUI thread. The transmit "Авто" flag.
  void SetAuto(bool on);
  std::optional<std::int64_t> UnitLoops() const;
  std::int64_t DashPermille() const { return dashPermille_.load(std::memory_order_relaxed); }
  std::int64_t GapPermille() const { return gapPermille_.load(std::memory_order_relaxed); }
  bool Auto() const;

  // Worker thread, step 4 of every StationLoop pass. dotEstimate: the receiver's DotEstimate
  // now, in passes; read only while "Авто" is on. Returns the keying-line state to write
  // (true = key down) when a unit tick takes a unit, nullopt when nothing is written this pass.
  std::optional<bool> OnPass(std::int64_t dotEstimate) {
    if (stopRequest_.load(std::memory_order_relaxed) != stopSeen_) [[unlikely]] {
      if (const std::optional<bool> line = TakeStop()) return line;
    }
    if (++unitCounter_ > kUnitCounterMax) unitCounter_ = 0;
    const std::int64_t unit = Scaled(
        auto_.load(std::memory_order_relaxed) ? dotEstimate : unitLoops_.load(std::memory_order_relaxed), unitScale_);
    if (unitCounter_ < unit) return std::nullopt;
    unitCounter_ = 0;
    return UnitTick();
  }

  // Worker thread: `passes` passes (at least 1) in one step, giving what OnPass would give on
  // the last of them, with the counter exactly as after that many OnPass calls. Only the last
  // pass may take a unit: while HasWork, `passes` is at most PassesToNextTick. An idle keyer
  // (nothing queued or pending) is stepped over its empty unit ticks without looking at the
  // pending send, which the last pass still takes if it is a tick.
  std::optional<bool> OnPasses(std::int64_t passes, std::int64_t dotEstimate) {
    OnIdlePasses(passes - 1, dotEstimate);
    return OnPass(dotEstimate);
  }

  // Worker thread, with nothing queued: `passes` passes in which no unit is taken, the count
  // as after that many OnPass calls of an idle keyer; a pending send waits for a later pass.
  // For the passes a sleeping worker catches up on, which were over before a send it was
  // woken for came.
  void OnIdlePasses(std::int64_t passes, std::int64_t dotEstimate);

  // Worker thread: in how many passes (1: the next) OnPass will next end a unit (or carry out
  // a stop); kNoEdge when the unit is longer than the counter ever gets.
  std::int64_t PassesToNextTick(std::int64_t dotEstimate) const {
    if (stopRequest_.load(std::memory_order_relaxed) != stopSeen_) return 1;
    const std::int64_t unit = UnitNow(dotEstimate);
    if (unit > kUnitCounterMax) return kNoEdge;
    return unit <= unitCounter_ ? 1 : unit - unitCounter_;
  }

  // Worker thread: units are queued (a pending send or stop not counted).
  bool HasQueued() const { return head_ < queue_.size(); }
  bool IsBusy() const { return HasWork(); }

  // GUI thread, before the worker starts: called after every Send, Stop, SetUnitLoops, SetShape
  // and SetAuto, so that a sleeping worker looks at the change at once.
  void SetWorkerWake(std::function<void()> wake) { wake_ = std::move(wake); }

  // No edge to come: the largest int64, as the station loop's Pacer::kNoEdge.
  static constexpr std::int64_t kNoEdge = std::numeric_limits<std::int64_t>::max();

  // Worker thread, after OnPass, with the same dotEstimate: in how many passes (1: the next)
  // a unit tick will change the keying line, so that the loop wakes early enough for it. When
  // the next unit keeps the line as it is, a lower bound: the loop asks again every pass.
  // kNoEdge: nothing is queued or pending. A pending pattern is not looked into (the GUI
  // thread owns it until it is taken); its first unit counts as an edge.
  std::int64_t PassesToNextEdge(std::int64_t dotEstimate) const {
    const std::int64_t base =
        auto_.load(std::memory_order_relaxed) ? dotEstimate : unitLoops_.load(std::memory_order_relaxed);
    const std::int64_t unit = Scaled(base, unitScale_);
    if (stopRequest_.load(std::memory_order_relaxed) != stopSeen_) return 1;
    if (unit > kUnitCounterMax) return kNoEdge;  // the counter wraps before it gets there
    // An unset unit (below every counter value) ticks every pass, like 0.
    const std::int64_t toTick = unit <= unitCounter_ ? 1 : unit - unitCounter_;
    if (head_ < queue_.size()) {
      if (!lineWritten_ || IsKeyDown(queue_[head_]) != lineDown_) return toTick;
      // The next unit keeps the line: it lasts at least the shortest unit the shape makes.
      const std::int64_t shortest = std::min<std::int64_t>(
          {kWholeUnit, dashPermille_.load(std::memory_order_relaxed), gapPermille_.load(std::memory_order_relaxed)});
      return toTick + std::max<std::int64_t>(1, Scaled(base, shortest));
    }
    if (pending_.load(std::memory_order_relaxed) != nullptr) return toTick;
    return kNoEdge;
  }

  // Worker thread: something is queued or pending, or a stop is still to be carried out.
  bool HasWork() const {
    return head_ < queue_.size() || pending_.load(std::memory_order_relaxed) != nullptr ||
           stopRequest_.load(std::memory_order_relaxed) != stopSeen_;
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
    std::uint64_t id;  // 0: no send, only a stop
    std::string pattern;
    // Not 0: KeyQueue is emptied before the pattern is appended (the number of the Stop this
    // hand-over carries; a send that replaces a pending stop carries it on).
    std::uint64_t stop = 0;
    PendingSend* nextSpent = nullptr;
  };

  static constexpr std::size_t kReservedUnits = std::size_t{1} << 18;
  // After 99 999 999 the next pass makes the unit counter 0, so a U above that never ends a unit.
  static constexpr std::int64_t kUnitCounterMax = 99'999'999;
  // Below every counter value, so an unset UnitLoops compares exactly like 0.
  static constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();

  static constexpr std::int64_t kWholeUnit = 1000;  // a unit's length in its thousandths
  // A unit of `unit` passes lengthened to `permille` thousandths; an unset or zero unit stays.
  static std::int64_t Scaled(std::int64_t unit, std::int64_t permille) {
    if (permille == kWholeUnit || unit <= 0) return unit;
    return (unit * permille + kWholeUnit / 2) / kWholeUnit;
  }
  // The length of the unit being keyed, in passes, as OnPass counts it.
  std::int64_t UnitNow(std::int64_t dotEstimate) const {
    return Scaled(auto_.load(std::memory_order_relaxed) ? dotEstimate : unitLoops_.load(std::memory_order_relaxed),
                  unitScale_);
  }

  std::optional<bool> UnitTick();
  // The length, in thousandths, of the unit just taken from the front of KeyQueue (at head_ - 1).
  std::int64_t ShapeOfTakenUnit(bool down);
  // Takes PendingPattern now, with the stop it carries: key-up. Nothing (nullopt) when a unit
  // tick has already taken the stop's hand-over, between the GUI thread's handing it over and
  // raising stopRequest_: the key went up there, and what was sent after it is being keyed.
  std::optional<bool> TakeStop();
  // A hand-over taken from pending_: a stop it carries empties KeyQueue first. True when it did.
  bool Take(PendingSend* taken);
  // GUI thread: pending_ := send, carrying on the stop of a pending hand-over it replaces.
  PendingSend* Hand(PendingSend* send);
  // The unit's character read as a decimal number: only a digit 1..9 is non-zero.
  static bool IsKeyDown(char unit) { return unit >= '1' && unit <= '9'; }
  void Append(const std::string& pattern);
  void Retire(PendingSend* send);
  void Publish();

  // Written by the GUI thread, read by the worker.
  std::atomic<PendingSend*> pending_{nullptr};
  std::atomic<std::int64_t> unitLoops_{kUnset};
  std::atomic<bool> auto_{false};
  std::atomic<std::int64_t> dashPermille_{kWholeUnit};
  std::atomic<std::int64_t> gapPermille_{kWholeUnit};
  std::uint64_t lastSendId_ = 0;  // GUI thread only
  std::function<void()> wake_;    // GUI thread only
  std::uint64_t lastStop_ = 0;    // GUI thread only
  // The number of the last Stop: raised after the stop is in pending_, so that the worker
  // looks at pending_ at its next pass rather than at its next unit tick.
  std::atomic<std::uint64_t> stopRequest_{0};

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
  std::uint64_t stopSeen_ = 0;  // the last stopRequest_ acted on
  std::uint64_t stopsDone_ = 0;
  std::int64_t unitScale_ = kWholeUnit;  // the length of the unit being keyed, in thousandths
  std::size_t runLeft_ = 0;              // units of the current run still to come after this one
  std::int64_t runScale_ = kWholeUnit;
  bool lineWritten_ = false;  // a unit has been keyed; lineDown_ is its state
  bool lineDown_ = false;
  std::function<void()> listener_;

  // Progress as of the last unit tick: odd sequence while the worker writes the two values.
  std::atomic<std::uint64_t> progressSequence_{0};
  std::atomic<std::uint64_t> publishedUnitsTaken_{0};
  std::atomic<std::uint64_t> publishedLastAppended_{0};
  std::atomic<std::uint64_t> publishedStops_{0};
};

}  // namespace didada
