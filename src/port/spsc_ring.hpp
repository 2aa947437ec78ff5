#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>

namespace didada {

// A fixed ring between exactly one producer thread and one consumer thread: no lock, no
// allocation, wait-free on both sides, so a sound card callback and the station's worker can
// use it. Capacity is a power of two; one side may call only its own operations.
template <class T, std::size_t Capacity>
class SpscRing {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0);

 public:
  // Producer. False (and nothing stored) when the ring is full.
  bool Push(const T& value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail & (Capacity - 1)] = value;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Producer: stores as many of `values` as fit, oldest first; returns how many.
  std::size_t PushSome(std::span<const T> values) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t room = Capacity - (tail - head_.load(std::memory_order_acquire));
    const std::size_t count = values.size() < room ? values.size() : room;
    for (std::size_t i = 0; i < count; ++i) slots_[(tail + i) & (Capacity - 1)] = values[i];
    tail_.store(tail + count, std::memory_order_release);
    return count;
  }

  // Consumer: the oldest value without taking it.
  std::optional<T> Peek() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    return slots_[head & (Capacity - 1)];
  }

  // Consumer: takes the oldest value.
  std::optional<T> Pop() {
    std::optional<T> value = Peek();
    if (value) head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return value;
  }

  // Consumer: takes up to out.size() values; returns how many.
  std::size_t PopSome(std::span<T> out) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t ready = tail_.load(std::memory_order_acquire) - head;
    const std::size_t count = out.size() < ready ? out.size() : ready;
    for (std::size_t i = 0; i < count; ++i) out[i] = slots_[(head + i) & (Capacity - 1)];
    head_.store(head + count, std::memory_order_release);
    return count;
  }

 private:
  std::array<T, Capacity> slots_{};
  alignas(64) std::atomic<std::size_t> head_{0};  // written by the consumer
  alignas(64) std::atomic<std::size_t> tail_{0};  // written by the producer
};

}  // namespace didada
