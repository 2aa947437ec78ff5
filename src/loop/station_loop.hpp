#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>

#include "loop/loop_clock.hpp"
#include "loop/loop_timing.hpp"
#include "loop/pacer.hpp"
#include "loop/pass_counter.hpp"
#include "loop/real_time.hpp"
#include "port/port.hpp"

namespace didada {

// The station's time base: every duration of the keyer and the receiver is counted in passes
// of this loop, and pass k belongs to the time t0 + k·τ of CLOCK_MONOTONIC (LoopTiming). Runs on
// the worker thread only; it never locks or waits for the GUI, and sleeps only to its own
// deadlines.
//
// ReceiverT: OnSignalChange(int level), OnTimingTick(), DotEstimate() (passes).
// KeyerT: OnPass(dotEstimate) → std::optional<bool>, the keying line when a unit is due;
//   optionally PassesToNextEdge(dotEstimate) → passes to its next change of the key line
//   (Pacer::kNoEdge: none known), so that the loop spins only before those passes. Without
//   it every pass may be an edge and the loop never sleeps; optionally OnStatus(status), every
//   new status byte (a paddle's contacts are in it).
// FrequencyT: OnLevelChange().
template <class ReceiverT, class KeyerT, class FrequencyT>
class StationLoop {
 public:
  // Paced by CLOCK_MONOTONIC with the station's timing.
  StationLoop(Port& port, ReceiverT& receiver, KeyerT& keyer, FrequencyT& frequency, PassCounter& passes)
      : StationLoop(port, receiver, keyer, frequency, passes, SystemClock(), LoopTiming{}) {}

  // Paced by `clock` (which must outlive the loop) with `timing`: for tests and benchmarks.
  StationLoop(Port& port, ReceiverT& receiver, KeyerT& keyer, FrequencyT& frequency, PassCounter& passes,
              LoopClock& clock, const LoopTiming& timing)
      : port_(port),
        receiver_(receiver),
        keyer_(keyer),
        frequency_(frequency),
        passes_(passes),
        timing_(timing),
        pacer_(clock, timing) {}

  // One pass: the port's input, the receiver's tick, the pass count, the keyer. passTimeNs is
  // the pass's own CLOCK_MONOTONIC time: status changes a port timed itself are applied at the
  // first pass at or after the time they happened.
  void RunPass(std::int64_t passTimeNs = std::numeric_limits<std::int64_t>::max()) {
    while (const std::optional<TimedStatus> timed = port_.NextTimedStatus(passTimeNs)) ApplyStatus(timed->status);
    if (const std::optional<std::uint8_t> status = port_.ReadStatus()) ApplyStatus(*status);
    receiver_.OnTimingTick();
    if (passTimeNs != std::numeric_limits<std::int64_t>::max()) {
      passes_.CountPass(passTimeNs);
    } else {
      passes_.Increment();
    }
    const std::optional<bool> keyDown = keyer_.OnPass(receiver_.DotEstimate());
    if (hold_.load(std::memory_order_acquire)) {
      // Held by the stall guard: the key goes up once, and the keyer, which goes on taking
      // its units so that its counting is unchanged, does not reach the line until released.
      if (!heldUp_) {
        port_.SetKeyingLine(false);
        keyIsDown_.store(false, std::memory_order_relaxed);
        heldUp_ = true;
      }
    } else {
      heldUp_ = false;
      if (keyDown) {
        port_.SetKeyingLine(*keyDown);
        keyIsDown_.store(*keyDown, std::memory_order_relaxed);
      }
    }
    heartbeat_.store(++passesDone_, std::memory_order_release);
  }

  // Passes on their deadlines until a stop is requested. Asks for real-time priority first and
  // gives the thread back as it found it on the way out.
  void Run(std::stop_token stop) {
    const WorkerScheduling scheduling = EnterWorkerScheduling(timing_.realTimePriority);
    scheduling_ = scheduling;
    schedulingKnown_.store(true, std::memory_order_release);
    const std::int64_t t0 = pacer_.Start();
    // steady_clock is CLOCK_MONOTONIC here, so the key log counts from pass 0's own time.
    port_.OnLoopStart(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t0)));
    passes_.MarkLoopStart(t0 - timing_.tickNs);
    std::int64_t toEdge = Pacer::kNoEdge;
    while (!stop.stop_requested()) {
      RunPass(pacer_.NextPass(toEdge));
      toEdge = PassesToNextEdge();
    }
    LeaveWorkerScheduling(scheduling);
  }

  // Any thread: what Run got, once it has started; nullopt before.
  std::optional<WorkerScheduling> Scheduling() const {
    if (!schedulingKnown_.load(std::memory_order_acquire)) return std::nullopt;
    return scheduling_;
  }

  // For the stall guard, any thread. Heartbeat: passes done, never reset. KeyIsDown: the key
  // line as last written by the loop. Hold: while set, the loop writes key-up at its next pass
  // and then nothing until the flag is cleared; the keyer's units taken meanwhile are not keyed.
  std::atomic<std::uint64_t>& Heartbeat() { return heartbeat_; }
  std::atomic<bool>& KeyIsDown() { return keyIsDown_; }
  std::atomic<bool>& Hold() { return hold_; }

  // Any thread: the pacer's statistics (Pacer::LatePasses, Pacer::Realignments).
  const Pacer& Pacing() const { return pacer_; }
  const LoopTiming& Timing() const { return timing_; }

 private:
  static LoopClock& SystemClock() {
    static MonotonicClock clock;
    return clock;
  }

  std::int64_t PassesToNextEdge() {
    if (hold_.load(std::memory_order_relaxed)) return Pacer::kNoEdge;
    if constexpr (requires(KeyerT & k) { k.PassesToNextEdge(std::int64_t{}); }) {
      return keyer_.PassesToNextEdge(receiver_.DotEstimate());
    } else {
      return 1;
    }
  }

  void ApplyStatus(std::uint8_t status) {
    if (anyStatus_ && status == status_) return;
    if constexpr (requires(KeyerT & k) { k.OnStatus(std::uint8_t{}); }) keyer_.OnStatus(status);
    const int signalBit = status >> 7;
    const int counterBit = (status >> 6) & 1;
    // The first read is forwarded whatever its value: the receiver and the frequency counter
    // count the first level as a change.
    if (!anyStatus_ || signalBit != signalBit_) receiver_.OnSignalChange(signalBit);
    if (!anyStatus_ || counterBit != counterBit_) frequency_.OnLevelChange();
    anyStatus_ = true;
    status_ = status;
    signalBit_ = signalBit;
    counterBit_ = counterBit;
  }

  Port& port_;
  ReceiverT& receiver_;
  KeyerT& keyer_;
  FrequencyT& frequency_;
  PassCounter& passes_;
  const LoopTiming timing_;
  Pacer pacer_;

  // The last status byte read and the last bits forwarded; meaningless until anyStatus_.
  bool anyStatus_ = false;
  std::uint8_t status_ = 0;
  int signalBit_ = 0;   // status bit 7: the received signal, 0 = signal present
  int counterBit_ = 0;  // status bit 6: the frequency counter's input

  // Written by the worker, read by the stall guard; hold_ the other way round.
  std::uint64_t passesDone_ = 0;  // worker only
  bool heldUp_ = false;           // worker only: key-up written for the current hold
  std::atomic<std::uint64_t> heartbeat_{0};
  std::atomic<bool> keyIsDown_{false};
  std::atomic<bool> hold_{false};

  // Written once by Run before schedulingKnown_ is set; read after it.
  WorkerScheduling scheduling_;
  std::atomic<bool> schedulingKnown_{false};
};

}  // namespace didada
