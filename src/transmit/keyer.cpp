#include "transmit/keyer.hpp"

#include <thread>
#include <utility>

namespace didada {
namespace {

template <typename Node>
void DeleteList(Node* node) {
  while (node != nullptr) delete std::exchange(node, node->nextSpent);
}

}  // namespace

Keyer::Keyer() {
  queue_.resize(kReservedUnits);  // touches every page once
  queue_.clear();                 // and keeps the capacity
}

Keyer::~Keyer() {
  delete pending_.load(std::memory_order_acquire);
  DeleteList(spent_.load(std::memory_order_acquire));
}

SendResult Keyer::Send(std::string pattern) {
  DeleteList(spent_.exchange(nullptr, std::memory_order_acquire));
  auto* send = new PendingSend{++lastSendId_, std::move(pattern)};
  PendingSend* replaced = pending_.exchange(send, std::memory_order_acq_rel);
  delete replaced;
  return SendResult{send->id, replaced != nullptr};
}

std::uint64_t Keyer::Stop() {
  // The pending pattern first: one the worker has already taken is in KeyQueue, which the
  // request below empties; one taken later than this exchange cannot exist.
  PendingSend* dropped = pending_.exchange(nullptr, std::memory_order_acq_rel);
  const std::uint64_t id = dropped != nullptr ? dropped->id : 0;
  delete dropped;
  stop_.store(true, std::memory_order_release);
  return id;
}

void Keyer::SetUnitLoops(std::optional<std::int64_t> unitLoops) {
  unitLoops_.store(unitLoops.value_or(kUnset), std::memory_order_relaxed);
}

void Keyer::SetAuto(bool on) { auto_.store(on, std::memory_order_relaxed); }

std::optional<std::int64_t> Keyer::UnitLoops() const {
  const std::int64_t value = unitLoops_.load(std::memory_order_relaxed);
  if (value == kUnset) return std::nullopt;
  return value;
}

bool Keyer::Auto() const { return auto_.load(std::memory_order_relaxed); }

void Keyer::SetUnitTickListener(std::function<void()> listener) { listener_ = std::move(listener); }

std::string Keyer::KeyQueue() const { return queue_.substr(head_); }

std::optional<bool> Keyer::UnitTick() {
  if (PendingSend* taken = pending_.exchange(nullptr, std::memory_order_acquire)) {
    Append(taken->pattern);
    lastAppended_ = taken->id;
    Retire(taken);
    if (head_ == queue_.size()) {
      // An empty pattern reached an empty queue: no unit, but the send has been taken.
      Publish();
      return std::nullopt;
    }
  }
  if (head_ == queue_.size()) return std::nullopt;

  const char unit = queue_[head_++];
  if (head_ == queue_.size()) {
    queue_.clear();  // keeps the capacity: no allocation for the next pattern of similar length
    head_ = 0;
  }
  ++unitsTaken_;
  Publish();
  if (listener_) listener_();
  lineWritten_ = true;
  lineDown_ = IsKeyDown(unit);
  return lineDown_;
}

std::optional<bool> Keyer::TakeStop() {
  stop_.exchange(false, std::memory_order_acquire);
  unitsTaken_ += queue_.size() - head_;
  queue_.clear();
  head_ = 0;
  unitCounter_ = 0;
  Publish();
  if (listener_) listener_();
  lineWritten_ = true;
  lineDown_ = false;
  return false;
}

void Keyer::Append(const std::string& pattern) {
  if (pattern.empty()) return;
  // The copy costs no more than the units taken since the last cut, so it stays O(1) per unit.
  if (head_ > 0 && head_ >= queue_.size() - head_) {
    queue_.erase(0, head_);
    head_ = 0;
  }
  queue_.append(pattern);
}

void Keyer::Retire(PendingSend* send) {
  send->nextSpent = spent_.load(std::memory_order_relaxed);
  // Fails only when the GUI thread has just taken the list: lock-free, never a wait.
  while (!spent_.compare_exchange_weak(send->nextSpent, send, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

void Keyer::Publish() {
  const std::uint64_t sequence = progressSequence_.load(std::memory_order_relaxed);
  progressSequence_.store(sequence + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees either new value also sees the odd sequence before it.
  publishedUnitsTaken_.store(unitsTaken_, std::memory_order_release);
  publishedLastAppended_.store(lastAppended_, std::memory_order_release);
  progressSequence_.store(sequence + 2, std::memory_order_release);
}

KeyerProgress Keyer::Progress() const {
  for (;;) {
    const std::uint64_t before = progressSequence_.load(std::memory_order_acquire);
    if (before % 2 == 0) {
      KeyerProgress progress;
      progress.unitsTaken = publishedUnitsTaken_.load(std::memory_order_acquire);
      progress.lastAppendedSend = publishedLastAppended_.load(std::memory_order_acquire);
      if (progressSequence_.load(std::memory_order_relaxed) == before) {
        progress.anyUnitKeyed = progress.unitsTaken > 0;
        return progress;
      }
    }
    // The worker is between the two stores, a few instructions; it may have been preempted there.
    std::this_thread::yield();
  }
}

}  // namespace didada
