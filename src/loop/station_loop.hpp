#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>
#include <thread>

#include "loop/pass_counter.hpp"
#include "port/port.hpp"

namespace didada {

// The station's time base: every duration of the keyer and the receiver is counted in passes
// of this loop. Runs on the worker thread only; it never sleeps, locks or waits for the GUI.
//
// ReceiverT: OnSignalChange(int level), OnTimingTick(), DotEstimate() (passes).
// KeyerT: OnPass(dotEstimate) → std::optional<bool>, the keying line when a unit is due.
// FrequencyT: OnLevelChange().
template <class ReceiverT, class KeyerT, class FrequencyT>
class StationLoop {
 public:
  StationLoop(Port& port, ReceiverT& receiver, KeyerT& keyer, FrequencyT& frequency, PassCounter& passes)
      : port_(port), receiver_(receiver), keyer_(keyer), frequency_(frequency), passes_(passes) {}

  // One pass: the port's input, the receiver's tick, the pass count, the keyer. passTimeNs is
  // the pass's own CLOCK_MONOTONIC time: status changes a port timed itself are applied at the
  // first pass at or after the time they happened.
  void RunPass(std::int64_t passTimeNs = std::numeric_limits<std::int64_t>::max()) {
    while (const std::optional<TimedStatus> timed = port_.NextTimedStatus(passTimeNs)) ApplyStatus(timed->status);
    if (const std::optional<std::uint8_t> status = port_.ReadStatus()) ApplyStatus(*status);
    receiver_.OnTimingTick();
    passes_.Increment();
    if (const std::optional<bool> keyDown = keyer_.OnPass(receiver_.DotEstimate())) port_.SetKeyingLine(*keyDown);
  }

  // Passes until a stop is requested, with a zero-length yield between them and never a timed
  // sleep: the pass rate is the resolution of all timing.
  void Run(std::stop_token stop) {
    port_.OnLoopStart(std::chrono::steady_clock::now());
    while (!stop.stop_requested()) {
      RunPass(MonotonicNs());
      std::this_thread::yield();
    }
  }

 private:
  static std::int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void ApplyStatus(std::uint8_t status) {
    if (anyStatus_ && status == status_) return;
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

  // The last status byte read and the last bits forwarded; meaningless until anyStatus_.
  bool anyStatus_ = false;
  std::uint8_t status_ = 0;
  int signalBit_ = 0;   // status bit 7: the received signal, 0 = signal present
  int counterBit_ = 0;  // status bit 6: the frequency counter's input
};

}  // namespace didada
