#include "transmit/keyer.hpp"

#include <algorithm>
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
  PendingSend* replaced = Hand(send);
  const bool replacedSend = replaced != nullptr && replaced->id != 0;
  delete replaced;
  if (wake_) wake_();
  return SendResult{send->id, replacedSend};
}

std::uint64_t Keyer::Stop() {
  DeleteList(spent_.exchange(nullptr, std::memory_order_acquire));
  // The stop goes in PendingPattern's place, so that the worker empties KeyQueue before it
  // appends anything sent after it; a pattern it replaces is never keyed.
  auto* stop = new PendingSend{0, {}, ++lastStop_};
  PendingSend* dropped = Hand(stop);
  const std::uint64_t id = dropped != nullptr ? dropped->id : 0;
  delete dropped;
  stopRequest_.store(lastStop_, std::memory_order_release);
  if (wake_) wake_();
  return id;
}

Keyer::PendingSend* Keyer::Hand(PendingSend* send) {
  const std::uint64_t own = send->stop;
  PendingSend* current = pending_.load(std::memory_order_acquire);
  // The worker may take `current` meanwhile; the exchange then fails and is tried again with
  // what is there now. Only this thread retries, and only this thread frees hand-overs, so
  // `current` stays readable. The worker never waits.
  for (;;) {
    send->stop = current != nullptr ? std::max(own, current->stop) : own;
    if (pending_.compare_exchange_weak(current, send, std::memory_order_acq_rel, std::memory_order_acquire))
      return current;
  }
}

void Keyer::SetUnitLoops(std::optional<std::int64_t> unitLoops) {
  unitLoops_.store(unitLoops.value_or(kUnset), std::memory_order_relaxed);
  if (wake_) wake_();
}

void Keyer::SetShape(std::int64_t dashPermille, std::int64_t gapPermille) {
  dashPermille_.store(std::max<std::int64_t>(1, dashPermille), std::memory_order_relaxed);
  gapPermille_.store(std::max<std::int64_t>(1, gapPermille), std::memory_order_relaxed);
  if (wake_) wake_();
}

void Keyer::SetAuto(bool on) {
  auto_.store(on, std::memory_order_relaxed);
  if (wake_) wake_();
}

void Keyer::OnIdlePasses(std::int64_t passes, std::int64_t dotEstimate) {
  if (passes <= 0) return;
  const std::int64_t unit = UnitNow(dotEstimate);
  if (unit > kUnitCounterMax) {
    // Never reached: the counter only wraps.
    unitCounter_ = (unitCounter_ + passes) % (kUnitCounterMax + 1);
    return;
  }
  const std::int64_t toTick = unit <= unitCounter_ ? 1 : unit - unitCounter_;
  if (passes < toTick) {
    unitCounter_ += passes;
    return;
  }
  // Idle unit ticks: each sets the counter to 0, and the next comes max(unit, 1) passes on.
  unitCounter_ = (passes - toTick) % std::max<std::int64_t>(unit, 1);
}

std::optional<std::int64_t> Keyer::UnitLoops() const {
  const std::int64_t value = unitLoops_.load(std::memory_order_relaxed);
  if (value == kUnset) return std::nullopt;
  return value;
}

bool Keyer::Auto() const { return auto_.load(std::memory_order_relaxed); }

void Keyer::SetUnitTickListener(std::function<void()> listener) { listener_ = std::move(listener); }

std::string Keyer::KeyQueue() const { return queue_.substr(head_); }

bool Keyer::Take(PendingSend* taken) {
  const bool stopped = taken->stop > stopsDone_;
  if (stopped) {
    // The dropped units count as taken, so the progress still describes KeyQueue.
    unitsTaken_ += queue_.size() - head_;
    queue_.clear();
    head_ = 0;
    runLeft_ = 0;
    unitScale_ = kWholeUnit;
    stopsDone_ = taken->stop;
  }
  Append(taken->pattern);
  if (taken->id != 0) lastAppended_ = taken->id;
  Retire(taken);
  return stopped;
}

std::optional<bool> Keyer::TakeStop() {
  stopSeen_ = stopRequest_.load(std::memory_order_acquire);
  // Carried out already: cutting again would cut the next text's first unit short.
  if (stopsDone_ >= stopSeen_) return std::nullopt;
  if (PendingSend* taken = pending_.exchange(nullptr, std::memory_order_acquire)) Take(taken);
  // Whatever is sent after the stop starts on a whole unit.
  unitCounter_ = 0;
  Publish();
  if (listener_) listener_();
  lineWritten_ = true;
  lineDown_ = false;
  return false;
}

std::optional<bool> Keyer::UnitTick() {
  if (PendingSend* taken = pending_.exchange(nullptr, std::memory_order_acquire)) {
    if (Take(taken)) {
      Publish();
      if (listener_) listener_();
      lineWritten_ = true;
      lineDown_ = false;
      return false;
    }
    if (head_ == queue_.size()) {
      // An empty pattern reached an empty queue: no unit, but the send has been taken.
      Publish();
      return std::nullopt;
    }
  }
  if (head_ == queue_.size()) return std::nullopt;

  const char unit = queue_[head_++];
  unitScale_ = ShapeOfTakenUnit(IsKeyDown(unit));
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

std::int64_t Keyer::ShapeOfTakenUnit(bool down) {
  if (runLeft_ > 0) {
    --runLeft_;
    return runScale_;
  }
  // A new run: how many units of the same state follow in KeyQueue. Each unit is looked at
  // once more, at the start of its run. The space inside a sign is one unit, a character gap three.
  constexpr std::size_t kShortestGap = 3;
  std::size_t run = 1;
  for (std::size_t i = head_; i < queue_.size() && IsKeyDown(queue_[i]) == down; ++i) ++run;
  runLeft_ = run - 1;
  if (down && run >= 2) {
    runScale_ = dashPermille_.load(std::memory_order_relaxed);
  } else if (!down && run >= kShortestGap) {
    runScale_ = gapPermille_.load(std::memory_order_relaxed);
  } else {
    runScale_ = kWholeUnit;
  }
  return runScale_;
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
  publishedStops_.store(stopsDone_, std::memory_order_release);
  progressSequence_.store(sequence + 2, std::memory_order_release);
}

KeyerProgress Keyer::Progress() const {
  for (;;) {
    const std::uint64_t before = progressSequence_.load(std::memory_order_acquire);
    if (before % 2 == 0) {
      KeyerProgress progress;
      progress.unitsTaken = publishedUnitsTaken_.load(std::memory_order_acquire);
      progress.lastAppendedSend = publishedLastAppended_.load(std::memory_order_acquire);
      progress.stops = publishedStops_.load(std::memory_order_acquire);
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
