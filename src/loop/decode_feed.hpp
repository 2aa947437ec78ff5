#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "decode/envelope_point.hpp"
#include "loop/event_queue.hpp"
#include "port/spsc_ring.hpp"

namespace didada {

// A change of the received signal as the worker took it from a sound port: CLOCK_MONOTONIC
// nanoseconds, on the port's own time base.
struct FedEdge {
  std::int64_t timeNs = 0;
  bool keyDown = false;
};

// The hand-over from a sound port to a decoder on the GUI thread, beside the loop's own
// receiver: the edges in the order the worker took them, and what the port's detector sees
// (its unit, where the spectrum last showed the tone, how far its edges are final, and its
// filtered envelope while a decoder wants it). Three
// threads, none waiting for another: the worker pushes edges (EventQueue: no lock, and an
// allocation only while the GUI thread lags a whole chunk behind), the detector thread
// publishes its state, the GUI thread drains and reads, and gives the detector the unit range
// the decoder allows. Every shared value is an atomic of its own.
class DecodeFeed {
 public:
  static constexpr std::int64_t kUnknown = -1;

  explicit DecodeFeed(int sampleRate) : sampleRate_(sampleRate) {}
  DecodeFeed(const DecodeFeed&) = delete;
  DecodeFeed& operator=(const DecodeFeed&) = delete;

  int SampleRate() const { return sampleRate_; }

  // --- Worker thread.
  void PushEdge(FedEdge edge) { edges_.Push(edge); }

  // --- The detector's thread (or the worker, for a start time only it knows).
  // The CLOCK_MONOTONIC time of the stream's first sample.
  void SetStartNs(std::int64_t startNs) { startNs_.store(startNs, std::memory_order_release); }
  // After every chunk the detector took: its unit (seconds), the sample where its spectrum last
  // showed the tone clearly (kUnknown: never), and the sample before which no edge can come
  // any more.
  void Publish(double unitSeconds, std::int64_t lastShownSample, std::int64_t settledSample) {
    unitSeconds_.store(unitSeconds, std::memory_order_relaxed);
    lastShown_.store(lastShownSample, std::memory_order_relaxed);
    settled_.store(settledSample, std::memory_order_release);
  }
  // Every sample where the spectrum showed the tone clearly, once, in order (a recording is
  // detected far ahead of its playing, so the decoder takes them as their time comes); false
  // when the ring is full.
  bool PushShown(std::int64_t sample) { return shown_.Push(sample); }
  // True while a decoder takes, or will take, the detector's envelope (WantEnvelope): then
  // every point goes through PushEnvelope, in order; false when the ring is full (32 s of
  // points).
  bool EnvelopeWanted() const { return envelopeWanted_.load(std::memory_order_acquire); }
  bool PushEnvelope(const EnvelopePoint& point) { return envelope_.Push(point); }
  // The unit range the decoder allows (ToneDetector::SetUnitRange), seconds; 0: no limit.
  double LeastUnitSeconds() const { return leastUnit_.load(std::memory_order_relaxed); }
  double MostUnitSeconds() const { return mostUnit_.load(std::memory_order_relaxed); }

  // --- GUI thread (StartNs also the detector's, to know how far the playing is).
  template <class F>
  std::size_t DrainEdges(F&& f) {
    return edges_.Drain(std::forward<F>(f));
  }
  std::int64_t StartNs() const { return startNs_.load(std::memory_order_acquire); }
  double UnitSeconds() const { return unitSeconds_.load(std::memory_order_relaxed); }
  std::int64_t LastShownSample() const { return lastShown_.load(std::memory_order_relaxed); }
  std::optional<std::int64_t> PeekShown() const { return shown_.Peek(); }
  void PopShown() { shown_.Pop(); }
  std::int64_t SettledSample() const { return settled_.load(std::memory_order_acquire); }
  // Also the port's opener's, before its detector starts: a decoder will take the envelope.
  void WantEnvelope(bool want) { envelopeWanted_.store(want, std::memory_order_release); }
  std::optional<EnvelopePoint> PeekEnvelope() const { return envelope_.Peek(); }
  void PopEnvelope() { envelope_.Pop(); }
  void SetUnitRange(double leastSeconds, double mostSeconds) {
    leastUnit_.store(leastSeconds, std::memory_order_relaxed);
    mostUnit_.store(mostSeconds, std::memory_order_relaxed);
  }

 private:
  const int sampleRate_;
  EventQueue<FedEdge> edges_;
  SpscRing<std::int64_t, 4096> shown_;
  SpscRing<EnvelopePoint, 16384> envelope_;
  std::atomic<bool> envelopeWanted_{false};
  std::atomic<std::int64_t> startNs_{kUnknown};
  std::atomic<double> unitSeconds_{0};
  std::atomic<std::int64_t> lastShown_{kUnknown};
  std::atomic<std::int64_t> settled_{0};
  std::atomic<double> leastUnit_{0};
  std::atomic<double> mostUnit_{0};
  static_assert(std::atomic<double>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);
};

}  // namespace didada
