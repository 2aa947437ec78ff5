#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>

#include "loop/key_hold.hpp"
#include "loop/loop_clock.hpp"
#include "loop/loop_timing.hpp"
#include "loop/pacer.hpp"
#include "loop/pass_counter.hpp"
#include "loop/real_time.hpp"
#include "port/port.hpp"
#include "port/worker_wake.hpp"

namespace didada {

// The station's time base: every duration of the keyer and the receiver is counted in passes
// of this loop, and pass k belongs to the time t0 + k·τ of CLOCK_MONOTONIC (LoopTiming). Runs on
// the worker thread only; it never locks or waits for the GUI, and sleeps only to its own
// deadlines.
//
// With the due pacing (the default) the worker does not wake for every pass. Each wake it
// reads the clock, runs every pass up to the current one in steps, each change of the input at
// its own pass, and the steps give pass for pass what single passes give; then it sleeps to
// the next pass that has something to do: a unit of the keyer, a receiver timeout, a port's
// next input or delayed output, a poll of a polled port, the one-second gate, a hold. It spins
// only for the last LoopTiming::spinNs before a pass that changes the key line, and any input,
// send, hold or stop wakes it at once.
//
// ReceiverT: OnSignalChange(int level), OnTimingTick(), DotEstimate() (passes); for steps,
//   OnTimingTicks(n) and TicksToNextTimeout().
// KeyerT: OnPass(dotEstimate) → std::optional<bool>, the keying line when a unit is due;
//   optionally PassesToNextEdge(dotEstimate) (Pacer::kNoEdge: none known), so that the loop
//   spins only before those passes; for steps, OnPasses(n, dotEstimate), OnIdlePasses,
//   PassesToNextTick, IsBusy and HasQueued; optionally SetWorkerWake and OnLevels(levels), every
//   change of the input lines (a paddle's contacts are in them). A keyer without the step
//   functions is run a pass at a time, every pass due.
// FrequencyT: OnLevelChange().
template <class ReceiverT, class KeyerT, class FrequencyT>
class StationLoop {
 public:
  // Paced by CLOCK_MONOTONIC with the station's timing.
  StationLoop(Port& port, ReceiverT& receiver, KeyerT& keyer, FrequencyT& frequency, PassCounter& passes)
      : StationLoop(port, receiver, keyer, frequency, passes, SystemClock(), LoopTiming{}) {}

  // Paced by `clock` (which must outlive the loop) with `timing`: for tests and benchmarks.
  // Hands the port and the keyer the worker's wake; the loop must be made on the thread that
  // sets the station up, before the worker starts, and go before the port and the keyer.
  StationLoop(Port& port, ReceiverT& receiver, KeyerT& keyer, FrequencyT& frequency, PassCounter& passes,
              LoopClock& clock, const LoopTiming& timing)
      : port_(port),
        receiver_(receiver),
        keyer_(keyer),
        frequency_(frequency),
        passes_(passes),
        clock_(clock),
        timing_(timing),
        tickNs_(std::max<std::int64_t>(1, timing.tickNs)),
        pacer_(clock, timing) {
    port_.SetInputWake(&wake_);
    if constexpr (requires(KeyerT & k) { k.SetWorkerWake([] {}); }) keyer_.SetWorkerWake([this] { wake_.Notify(); });
  }

  ~StationLoop() {
    port_.SetInputWake(nullptr);
    if constexpr (requires(KeyerT & k) { k.SetWorkerWake([] {}); }) keyer_.SetWorkerWake({});
  }

  StationLoop(const StationLoop&) = delete;
  StationLoop& operator=(const StationLoop&) = delete;

  // One pass on its own: the port's input, the receiver's tick, the pass count, the keyer.
  // passTimeNs is the pass's own CLOCK_MONOTONIC time: changes a port timed itself are applied
  // at the first pass at or after the time they happened. Without a time (the command-line
  // receiver, tests) the passes are only counted. The reference the steps are held to; not
  // to be mixed with RunThrough on one loop.
  void RunPass(std::int64_t passTimeNs = Port::kNever) {
    while (const std::optional<TimedLevels> timed = port_.NextTimedLevels(passTimeNs)) ApplyLevels(timed->levels);
    if (const std::optional<LineLevels> levels = port_.ReadLevels()) ApplyLevels(*levels);
    receiver_.OnTimingTick();
    if (passTimeNs != Port::kNever) {
      passes_.CountPass(passTimeNs);
    } else {
      passes_.Increment();
    }
    port_.OnPassTime(passTimeNs);
    WriteKey(keyer_.OnPass(receiver_.DotEstimate()));
    heartbeat_.store(++passesDone_, std::memory_order_release);
    ++next_;
  }

  // Worker thread, once, before RunThrough: pass 0 is at t0Ns. Run does it itself.
  void Begin(std::int64_t t0Ns) {
    t0Ns_ = t0Ns;
    next_ = 0;
    // steady_clock is CLOCK_MONOTONIC here, so the key log counts from pass 0's own time.
    port_.OnLoopStart(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t0Ns)));
    passes_.MarkLoopStart(t0Ns - tickNs_);
  }

  // Worker thread: every pass from the next one through `lastPass`, in steps; a keyer with
  // nothing queued takes no send before pass `sendsFrom`: the worker passes the pass it woke
  // at, so that a send is never started in the passes it catches up on (one that woke it came
  // after them, and one whose unit tick the worker woke late for would have its key go down
  // late and its first element cut short). A step runs from
  // one pass up to the next pass where something happens (an input change, a unit of a busy
  // keyer, a port's delayed output) with one call each to the receiver, the pass counter and
  // the keyer, and writes the key at its last pass; the receiver's timeouts inside it come at
  // their own passes. A polled port is read at `lastPass`, the pass the worker woke for.
  void RunThrough(std::int64_t lastPass, std::int64_t sendsFrom = 0) {
    const bool polled = port_.Polled();
    while (next_ <= lastPass) {
      const std::int64_t first = next_;
      TakeInputsThrough(first);
      if (polled && first == lastPass) {
        if (const std::optional<LineLevels> levels = port_.ReadLevels()) ApplyLevels(*levels);
        lastPollPass_ = first;
        pollPeriodPasses_.store(PollPeriodPasses(), std::memory_order_relaxed);
      }
      const std::int64_t dot = receiver_.DotEstimate();
      std::int64_t steps = lastPass - first + 1;
      if (polled && first < lastPass) steps = lastPass - first;
      if (pending_) steps = std::min(steps, PassOf(pending_->timeNs) - first);
      if (outputDueNs_ != Port::kNever)
        steps = std::min(steps, std::max<std::int64_t>(1, PassOf(outputDueNs_) - first + 1));
      bool sendsWait = false;
      if constexpr (kKeyerSteps) {
        sendsWait = first < sendsFrom && !keyer_.HasQueued();
        if (sendsWait) {
          steps = std::min(steps, sendsFrom - first);
        } else if (keyer_.IsBusy()) {
          steps = std::min(steps, keyer_.PassesToNextTick(dot));
        }
      } else {
        steps = 1;
      }
      const std::int64_t last = first + steps - 1;
      Tick(steps);
      passes_.CountPasses(static_cast<std::uint64_t>(steps), PassTimeNs(last));
      outputDueNs_ = port_.OnPassTime(PassTimeNs(last));
      std::optional<bool> keyDown;
      if constexpr (kKeyerSteps) {
        if (sendsWait) {
          keyer_.OnIdlePasses(steps, dot);
        } else {
          keyDown = keyer_.OnPasses(steps, dot);
        }
      } else {
        keyDown = keyer_.OnPass(dot);
      }
      WriteKey(keyDown);
      passesDone_ += static_cast<std::uint64_t>(steps);
      heartbeat_.store(passesDone_, std::memory_order_release);
      next_ = last + 1;
    }
  }

  // The next pass the worker has to run, from NextPass on, and whether the keyer changes the
  // key line there (then the worker spins before it).
  struct Due {
    std::int64_t pass = 0;
    bool keyEdge = false;
  };
  // Worker thread.
  Due NextDue() {
    Due due{NextGatePass(), false};
    const auto consider = [&due](std::int64_t pass, bool keyEdge) {
      if (pass < due.pass) {
        due = Due{pass, keyEdge};
      } else if (pass == due.pass) {
        due.keyEdge = due.keyEdge || keyEdge;
      }
    };
    if (!pending_) pending_ = port_.NextTimedLevels(Port::kNever);
    if (pending_) consider(std::max(next_, PassOf(pending_->timeNs)), false);
    if (outputDueNs_ != Port::kNever) consider(std::max(next_, PassOf(outputDueNs_)), true);
    if (port_.Polled()) consider(std::max(next_, lastPollPass_ + PollPeriodPasses()), false);
    if constexpr (requires(ReceiverT & r) { r.TicksToNextTimeout(); }) {
      const std::int64_t ticks = receiver_.TicksToNextTimeout();
      if (ticks != ReceiverT::kNoTimeout) consider(next_ - 1 + ticks, false);
    } else {
      consider(next_, false);
    }
    const std::int64_t dot = receiver_.DotEstimate();
    const bool held = hold_.Held();
    if constexpr (kKeyerSteps) {
      if (keyer_.IsBusy()) {
        const std::int64_t toTick = keyer_.PassesToNextTick(dot);
        if (toTick != Pacer::kNoEdge) consider(next_ - 1 + toTick, !held && keyer_.PassesToNextEdge(dot) == toTick);
      }
    } else {
      consider(next_, !held && PassesToNextEdge() == 1);
    }
    // However long a unit lasts, a key held down shows the stall guard that the worker lives.
    if (keyIsDown_.load(std::memory_order_relaxed)) consider(next_ + kKeyDownWakeNs / tickNs_, false);
    if (held && !heldUp_) consider(next_, false);
    return due;
  }

  // Passes on their deadlines until a stop is requested. Asks for real-time priority first and
  // gives the thread back as it found it on the way out.
  void Run(std::stop_token stop) {
    const WorkerScheduling scheduling = EnterWorkerScheduling(timing_.realTimePriority);
    scheduling_ = scheduling;
    schedulingKnown_.store(true, std::memory_order_release);
    if (timing_.pacing == LoopTiming::Pacing::EveryPass) {
      RunEveryPass(stop);
    } else {
      RunDue(stop);
    }
    LeaveWorkerScheduling(scheduling);
  }

  // Any thread: what Run got, once it has started; nullopt before.
  std::optional<WorkerScheduling> Scheduling() const {
    if (!schedulingKnown_.load(std::memory_order_acquire)) return std::nullopt;
    return scheduling_;
  }

  // For the stall guard, any thread. Heartbeat: passes done, never reset. KeyIsDown: the key
  // line as last written by the loop. Hold: while held, the loop writes key-up at its next pass
  // (it is woken for it) and then nothing until released; the keyer's units taken meanwhile
  // are not keyed.
  std::atomic<std::uint64_t>& Heartbeat() { return heartbeat_; }
  std::atomic<bool>& KeyIsDown() { return keyIsDown_; }
  KeyHold& Hold() { return hold_; }

  // Any thread: the every-pass pacing's statistics (Pacer::LatePasses, Pacer::Realignments).
  const Pacer& Pacing() const { return pacer_; }
  const LoopTiming& Timing() const { return timing_; }
  // Any thread, due pacing: the worker's sleeps so far, and the times its deadlines were moved
  // because the clock jumped or the worker was held up longer than it catches up.
  std::uint64_t Sleeps() const { return sleeps_.load(std::memory_order_relaxed); }
  std::uint64_t Realignments() const { return realignments_.load(std::memory_order_relaxed); }

  // Any thread: how the worker is paced, for the terminal and the build information.
  std::string PacingLine() const {
    if (timing_.pacing == LoopTiming::Pacing::EveryPass) {
      return "wakes for every pass (" + std::to_string(tickNs_ / 1000) + " µs)";
    }
    if (!port_.Polled()) return "sleeps to the next due pass, woken by the port's input";
    return "polls the port every " +
           std::to_string(pollPeriodPasses_.load(std::memory_order_relaxed) * tickNs_ / 1000) +
           " µs (the received unit / 40, at least one pass), sleeps in between";
  }

  // True when the keyer can be run in steps; otherwise every pass is run on its own.
  static constexpr bool kKeyerSteps = requires(KeyerT & k, const KeyerT& c) {
    k.OnPasses(std::int64_t{}, std::int64_t{});
    k.OnIdlePasses(std::int64_t{}, std::int64_t{});
    c.PassesToNextTick(std::int64_t{});
    c.IsBusy();
    c.HasQueued();
  };

  // Worker thread (and tests): the next pass to run, and pass k's time.
  std::int64_t NextPass() const { return next_; }
  std::int64_t PassTimeNs(std::int64_t pass) const { return t0Ns_ + pass * tickNs_; }

 private:
  // While the key is down the worker wakes at least this often (the stall guard's limit is
  // 250 ms).
  static constexpr std::int64_t kKeyDownWakeNs = 50'000'000;
  // Until the received unit is known, a polled port is read this often.
  static constexpr std::int64_t kUnknownUnitPollNs = 125'000;
  // The run history of the receiver holds six runs; with the first level's empty run, seven
  // changes make every one of them a received run.
  static constexpr int kChangesForAUnit = 7;
  static constexpr std::int64_t kNoPass = std::numeric_limits<std::int64_t>::max();

  static LoopClock& SystemClock() {
    static MonotonicClock clock;
    return clock;
  }

  // The first pass at or after timeNs.
  std::int64_t PassOf(std::int64_t timeNs) const {
    if (timeNs <= t0Ns_) return 0;
    if (timeNs >= kNoPass - tickNs_) return kNoPass / 2;
    return (timeNs - t0Ns_ + tickNs_ - 1) / tickNs_;
  }

  // The next pass with a one-second gate: the worker wakes at least once a second.
  std::int64_t NextGatePass() const {
    const std::int64_t perSecond = std::max<std::int64_t>(1, 1'000'000'000 / tickNs_);
    return (next_ + perSecond - 1) / perSecond * perSecond;
  }

  std::int64_t PollPeriodPasses() const {
    if (changesSeen_ < kChangesForAUnit) return std::max<std::int64_t>(1, kUnknownUnitPollNs / tickNs_);
    return std::max<std::int64_t>(1, receiver_.DotEstimate() / 40);
  }

  // The changes that belong at or before pass `pass`, applied now; the first later one is kept.
  void TakeInputsThrough(std::int64_t pass) {
    for (;;) {
      if (!pending_) pending_ = port_.NextTimedLevels(Port::kNever);
      if (!pending_ || PassOf(pending_->timeNs) > pass) return;
      ApplyLevels(pending_->levels);
      pending_.reset();
    }
  }

  void Tick(std::int64_t passes) {
    if constexpr (requires(ReceiverT & r) { r.OnTimingTicks(std::int64_t{}); }) {
      receiver_.OnTimingTicks(passes);
    } else {
      for (std::int64_t i = 0; i < passes; ++i) receiver_.OnTimingTick();
    }
  }

  void WriteKey(const std::optional<bool>& keyDown) {
    if (hold_.Held()) {
      // Held: the key goes up once, and the keyer, which goes on taking its units so that its
      // counting is unchanged, does not reach the line until released.
      if (!heldUp_) {
        port_.SetKeyingLine(false);
        keyIsDown_.store(false, std::memory_order_relaxed);
        heldUp_ = true;
      }
      return;
    }
    heldUp_ = false;
    if (keyDown) {
      port_.SetKeyingLine(*keyDown);
      keyIsDown_.store(*keyDown, std::memory_order_relaxed);
    }
  }

  void RunEveryPass(std::stop_token& stop) {
    const std::int64_t t0 = pacer_.Start();
    Begin(t0);
    std::int64_t toEdge = Pacer::kNoEdge;
    while (!stop.stop_requested()) {
      RunPass(pacer_.NextPass(toEdge));
      toEdge = hold_.Held() ? Pacer::kNoEdge : PassesToNextEdge();
    }
  }

  void RunDue(std::stop_token& stop) {
    Begin(clock_.NowNs());
    const std::stop_callback wakeOnStop(stop, [this] { wake_.Notify(); });
    std::int64_t planned = 0;  // the pass the worker last went to sleep for
    while (!stop.stop_requested()) {
      const std::int64_t now = clock_.NowNs();
      // A wake far later than planned (the process was stopped, the machine paused) drops the
      // lost time instead of keying it all at once; a clock that went back moves the deadlines
      // back with it.
      const std::int64_t lateNs = now - PassTimeNs(planned);
      const std::int64_t lastRunNs = PassTimeNs(next_ - 1);
      if (lateNs > timing_.maxCatchUpNs || now < lastRunNs - tickNs_) {
        t0Ns_ += now - PassTimeNs(std::max(planned, next_ - 1));
        realignments_.fetch_add(1, std::memory_order_relaxed);
      }
      const std::int64_t current = (now - t0Ns_) / tickNs_;
      RunThrough(current, current);
      const Due due = NextDue();
      planned = due.pass;
      const std::int64_t dueNs = PassTimeNs(due.pass);
      const std::int64_t before = clock_.NowNs();
      if (dueNs <= before) continue;
      if (due.keyEdge && dueNs - before <= timing_.spinNs) {
        while (clock_.NowNs() < dueNs && !stop.stop_requested()) {
        }
        continue;
      }
      sleeps_.fetch_add(1, std::memory_order_relaxed);
      clock_.WaitUntilNs(due.keyEdge ? dueNs - timing_.spinNs : dueNs, wake_);
    }
  }

  std::int64_t PassesToNextEdge() {
    if constexpr (requires(KeyerT & k) { k.PassesToNextEdge(std::int64_t{}); }) {
      return keyer_.PassesToNextEdge(receiver_.DotEstimate());
    } else {
      return 1;
    }
  }

  void ApplyLevels(const LineLevels& levels) {
    if (anyLevels_ && levels == levels_) return;
    if constexpr (requires(KeyerT & k) { k.OnLevels(levels); }) keyer_.OnLevels(levels);
    // The first levels are forwarded whatever they are: the receiver and the frequency counter
    // count the first level as a change.
    if (!anyLevels_ || levels.signal != levels_.signal) {
      receiver_.OnSignalChange(levels.signal ? 0 : 1);
      ++changesSeen_;
    }
    if (!anyLevels_ || levels.counter != levels_.counter) frequency_.OnLevelChange();
    anyLevels_ = true;
    levels_ = levels;
  }

  Port& port_;
  ReceiverT& receiver_;
  KeyerT& keyer_;
  FrequencyT& frequency_;
  PassCounter& passes_;
  LoopClock& clock_;
  const LoopTiming timing_;
  const std::int64_t tickNs_;
  Pacer pacer_;

  // Worker only.
  std::int64_t t0Ns_ = 0;
  std::int64_t next_ = 0;                    // the next pass to run
  std::optional<TimedLevels> pending_;       // the port's next timed change, not yet due
  std::int64_t outputDueNs_ = Port::kNever;  // when the port's delayed output is next due
  std::int64_t lastPollPass_ = 0;            // the pass a polled port was last read at
  int changesSeen_ = 0;                      // of the received signal, up to kChangesForAUnit
  bool anyLevels_ = false;                   // levels_ is meaningless until set
  LineLevels levels_;                        // the levels last forwarded
  std::uint64_t passesDone_ = 0;
  bool heldUp_ = false;  // key-up written for the current hold

  // Written by the worker, read by the stall guard and the station; the wake and the hold
  // the other way round.
  std::atomic<std::uint64_t> heartbeat_{0};
  std::atomic<bool> keyIsDown_{false};
  WorkerWake wake_;
  KeyHold hold_{wake_};
  std::atomic<std::uint64_t> sleeps_{0};
  std::atomic<std::uint64_t> realignments_{0};
  std::atomic<std::int64_t> pollPeriodPasses_{kUnknownUnitPollNs / LoopTiming::kDefaultTickNs};

  // Written once by Run before schedulingKnown_ is set; read after it.
  WorkerScheduling scheduling_;
  std::atomic<bool> schedulingKnown_{false};
};

}  // namespace didada
