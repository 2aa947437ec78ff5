#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

#include "receive/receive_event.hpp"

namespace didada {

// Where the receiver's events go. Called on the worker thread, inside OnSignalChange or
// OnTimingTick, in the order the events happen; it must not block the station loop.
class ReceiveSink {
 public:
  virtual void OnReceiveEvent(ReceiveEvent event) = 0;

 protected:
  ~ReceiveSink() = default;
};

// All in passes of the station loop.
struct ReceiverThresholds {
  std::int64_t dotDash;    // a finished run longer than this is long (dash or letter gap)
  std::int64_t letterGap;  // a space reaching this closes the current letter
  std::int64_t wordGap;    // a space reaching this ends the received text
  friend bool operator==(const ReceiverThresholds&, const ReceiverThresholds&) = default;
};

// Cuts the received signal into runs, classifies them against thresholds that follow the
// sender's speed, and reports sign pieces and word gaps. It holds no text. Every duration is a
// number of station-loop passes, never milliseconds.
class Receiver {
 public:
  static constexpr std::int64_t kMaxRunPasses = 999'999'999;  // the next pass makes it 0
  static constexpr std::int64_t kInitialRun = 1600;
  // Independent start values: they do not follow from kInitialRun by the factors.
  static constexpr ReceiverThresholds kInitialThresholds{2700, 8000, 16000};

  explicit Receiver(ReceiveSink& sink);
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Worker thread. `level`: 0 = mark (signal present), 1 = space. The station loop calls it
  // when the level differs from the one it last handed over, and at its very first read.
  void OnSignalChange(int level);
  // Worker thread, once per pass, after the port step of that pass.
  void OnTimingTick();
  // Worker thread: `passes` timing ticks in one step, with the same events in the same order
  // as that many OnTimingTick calls; the cost is one step per event, not per pass.
  void OnTimingTicks(std::int64_t passes);
  // Worker thread: in how many timing ticks (1: the next) a letter gap or word gap can next be
  // reported; kNoTimeout while a mark runs.
  std::int64_t TicksToNextTimeout() const;
  static constexpr std::int64_t kNoTimeout = std::numeric_limits<std::int64_t>::max();

  // GUI thread: the received speed in characters per minute for a window of `passes` passes,
  // or nullopt while DotEstimate is 0 (the label then keeps what it shows).
  std::optional<std::int64_t> OnSecondGate(std::int64_t passes) const;

  // Any thread: passes per received unit, the shortest of the last six runs.
  std::int64_t DotEstimate() const { return dotEstimate_.load(std::memory_order_relaxed); }

  // Worker thread (and tests).
  std::int64_t RunPasses() const { return runPasses_; }
  int Level() const { return level_; }
  ReceiverThresholds Thresholds() const { return thresholds_; }
  std::array<std::int64_t, 6> RunHistory() const { return history_; }  // newest first

 private:
  // Ticks from runPasses_ until it equals `target`, counting the wrap; kNoTimeout when it
  // never does.
  std::int64_t TicksTo(std::int64_t target) const;

  ReceiveSink& sink_;
  std::int64_t runPasses_ = 0;
  int level_ = 0;
  std::array<std::int64_t, 6> history_;
  ReceiverThresholds thresholds_ = kInitialThresholds;
  // Written only by the worker thread, read by the GUI thread at the one-second gate and by
  // the keyer.
  std::atomic<std::int64_t> dotEstimate_{kInitialRun};
};

}  // namespace didada
