#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "port/port.hpp"

namespace didada {

// A single-producer single-consumer ring of timed status changes: one thread pushes, one
// other thread peeks and pops; no locks, no allocation.
class TimedStatusRing {
 public:
  static constexpr std::size_t kCapacity = 1024;  // a power of two

  // Producer. False when full: the change is lost.
  bool Push(const TimedStatus& change) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
    slots_[tail & (kCapacity - 1)] = change;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer.
  std::optional<TimedStatus> Peek() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    return slots_[head & (kCapacity - 1)];
  }
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::array<TimedStatus, kCapacity> slots_{};
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace didada
