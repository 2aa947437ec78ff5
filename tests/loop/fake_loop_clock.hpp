#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "loop/loop_clock.hpp"

namespace didada::testing {

// A clock that stands still until the pacer sleeps or reads it. A sleep ends exactly at its
// deadline unless a delay is scripted for that sleep (counted from 1); every read moves the
// clock on by readStepNs, so that a spin ends. jumpAtRead moves it by a scripted amount at one
// read (counted from 1), as a clock that jumps would. WakeAt ends one sleep early, at atNs, as
// a notify from another thread would, running `event` (the other thread's send) first.
class FakeLoopClock final : public LoopClock {
 public:
  explicit FakeLoopClock(std::int64_t startNs = 1'000'000'000, std::int64_t readStepNs = 0)
      : nowNs_(startNs), readStepNs_(readStepNs) {}

  std::int64_t NowNs() override {
    ++reads_;
    if (const auto jump = jumps_.find(reads_); jump != jumps_.end()) nowNs_ += jump->second;
    const std::int64_t now = nowNs_;
    nowNs_ += readStepNs_;
    return now;
  }
  void SleepUntilNs(std::int64_t deadlineNs) override {
    ++sleeps_;
    if (deadlineNs > nowNs_) nowNs_ = deadlineNs;
    if (const auto delay = delays_.find(sleeps_); delay != delays_.end()) nowNs_ += delay->second;
  }

  bool WaitUntilNs(std::int64_t deadlineNs, WorkerWake& /*wake*/) override {
    if (const auto wake = wakes_.find(sleeps_ + 1); wake != wakes_.end() && wake->second.first < deadlineNs) {
      ++sleeps_;
      if (wake->second.first > nowNs_) nowNs_ = wake->second.first;
      wake->second.second();
      return true;
    }
    SleepUntilNs(deadlineNs);
    return false;
  }

  void WakeAt(int sleep, std::int64_t atNs, std::function<void()> event) { wakes_[sleep] = {atNs, std::move(event)}; }
  void DelaySleep(int sleep, std::int64_t byNs) { delays_[sleep] = byNs; }
  void JumpAtRead(int read, std::int64_t byNs) { jumps_[read] = byNs; }
  void Advance(std::int64_t byNs) { nowNs_ += byNs; }
  std::int64_t Peek() const { return nowNs_; }
  int Sleeps() const { return sleeps_; }
  int Reads() const { return reads_; }

 private:
  std::int64_t nowNs_;
  std::int64_t readStepNs_;
  int sleeps_ = 0;
  int reads_ = 0;
  std::map<int, std::int64_t> delays_;
  std::map<int, std::int64_t> jumps_;
  std::map<int, std::pair<std::int64_t, std::function<void()>>> wakes_;
};

}  // namespace didada::testing
