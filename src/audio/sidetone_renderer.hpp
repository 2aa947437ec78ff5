#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "audio/sidetone_shaper.hpp"
#include "port/spsc_ring.hpp"

namespace didada {

// A change of the keying line at a CLOCK_MONOTONIC time, in nanoseconds.
struct KeyChange {
  std::int64_t timeNs = 0;
  bool down = false;
};

// Puts the station's key changes onto the output's sample clock: a buffer rendered at time T
// plays the keying of T − delay, so a change lands on the very sample of its time and the
// sidetone keeps the keying line's timing exactly, one fixed delay later. The sample clock
// is tied to CLOCK_MONOTONIC at the first buffer, again when it lags by more than kResyncNs,
// and when it runs ahead by more than the delay (or a quarter of kResyncNs).
//
// A change that arrives after its sample was rendered (a callback later than the delay
// covers) is played at once, and the changes after it are moved back by as much, so an
// element keeps its length and no dit is lost; the shift is dropped once the key has been up
// for kSettleNs with nothing pending, so a space keeps its length too. At most one change is
// applied per sample.
//
// Thread contract: OnKey from one producer (the worker), Render from the output callback
// only (no lock, no allocation), the settings from any thread.
class SidetoneRenderer {
 public:
  static constexpr std::int64_t kResyncNs = 20'000'000;
  static constexpr std::int64_t kSettleNs = 30'000'000;

  SidetoneRenderer(int sampleRate, std::int64_t delayNs);

  void OnKey(KeyChange change) { changes_.Push(change); }

  void SetPitch(double hz) { pitchHz_.store(hz, std::memory_order_relaxed); }
  void SetLevel(double level) { level_.store(level, std::memory_order_relaxed); }
  void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }

  // Fills `out`; nowNs is CLOCK_MONOTONIC when the callback runs.
  void Render(std::span<float> out, std::int64_t nowNs);

 private:
  int rate_;
  std::int64_t delayNs_;
  SidetoneShaper shaper_;
  SpscRing<KeyChange, 1024> changes_;
  std::atomic<double> pitchHz_{650};
  std::atomic<double> level_{0.3};
  std::atomic<bool> enabled_{true};
  bool anchored_ = false;
  std::int64_t anchorNs_ = 0;      // key time of the first rendered sample
  std::int64_t rendered_ = 0;      // samples since the anchor
  std::int64_t shiftNs_ = 0;       // how much later than their time the changes are played
  std::int64_t lastChangeNs_ = 0;  // sample-clock time the last change was played
  bool down_ = false;
};

}  // namespace didada
