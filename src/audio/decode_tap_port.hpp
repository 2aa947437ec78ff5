#pragma once

#include <memory>
#include <optional>

#include "loop/decode_feed.hpp"
#include "port/port.hpp"

namespace didada {

// Wraps a sound port (after its mute while keying) so that every change of the received
// signal the worker takes from it also goes to `feed`, for the station's look-back decoder;
// the loop's receiver gets the same changes as before. Same thread contract as the wrapped
// port (the worker's); the push never waits. `feed` must outlive the wrapper.
//
// A keyed line (`keyedLine`) has no detector of its own: the wrapper then dates the feed from
// the loop's start, in nanoseconds (a feed at a rate of 1e9), nothing is held back for a
// detector, and a polled line's change is dated by the pass before the one that read it.
class DecodeTapPort final : public Port {
 public:
  DecodeTapPort(std::unique_ptr<Port> input, DecodeFeed& feed, bool keyedLine = false)
      : input_(std::move(input)), feed_(feed), keyedLine_(keyedLine) {
    if (keyedLine_) feed_.Publish(0, DecodeFeed::kUnknown, kNever / 2);
  }

  void SetKeyingLine(bool keyDown) override { input_->SetKeyingLine(keyDown); }
  std::optional<LineLevels> ReadLevels() override {
    std::optional<LineLevels> levels = input_->ReadLevels();
    if (levels && levels->signal != signal_) {
      signal_ = levels->signal;
      feed_.PushEdge(FedEdge{passNs_, signal_});
    }
    return levels;
  }
  bool Polled() const override { return input_->Polled(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override {
    passNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    if (keyedLine_) feed_.SetStartNs(passNs_);
    input_->OnLoopStart(start);
  }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    std::optional<TimedLevels> next = input_->NextTimedLevels(untilNs);
    if (next && next->levels.signal != signal_) {
      signal_ = next->levels.signal;
      feed_.PushEdge(FedEdge{next->timeNs, signal_});
    }
    return next;
  }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override {
    if (passTimeNs != kNever) passNs_ = passTimeNs;
    return input_->OnPassTime(passTimeNs);
  }
  void SetInputWake(WorkerWake* wake) override { input_->SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { input_->ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return input_->OwnTimingKeyer(); }

 private:
  std::unique_ptr<Port> input_;
  DecodeFeed& feed_;
  const bool keyedLine_;
  bool signal_ = false;      // the worker's: the level last handed over
  std::int64_t passNs_ = 0;  // the worker's: the last pass's time
};

}  // namespace didada
