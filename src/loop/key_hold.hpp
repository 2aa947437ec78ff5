#pragma once

#include <atomic>

#include "port/worker_wake.hpp"

namespace didada {

// The keying hold shared by the station loop, the stall guard and the fatal-signal release:
// while held, the loop writes key-up once and then keys nothing, its keyer going on taking
// units so that its counting is unchanged. Hold is async-signal-safe and wakes a sleeping
// worker, so the key-up follows at once; Release is the station's, after it has told the
// operator.
class KeyHold {
 public:
  KeyHold() = default;
  explicit KeyHold(WorkerWake& wake) : wake_(&wake) {}
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

  // Any thread, also a signal handler.
  void Hold() noexcept {
    held_.store(true, std::memory_order_release);
    if (wake_ != nullptr) wake_->Notify();
  }
  // Any thread.
  void Release() noexcept { held_.store(false, std::memory_order_release); }
  bool Held() const noexcept { return held_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> held_{false};
  WorkerWake* const wake_ = nullptr;
};

}  // namespace didada
