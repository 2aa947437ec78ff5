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
class DecodeTapPort final : public Port {
 public:
  DecodeTapPort(std::unique_ptr<Port> input, DecodeFeed& feed) : input_(std::move(input)), feed_(feed) {}

  void SetKeyingLine(bool keyDown) override { input_->SetKeyingLine(keyDown); }
  std::optional<LineLevels> ReadLevels() override { return input_->ReadLevels(); }
  bool Polled() const override { return input_->Polled(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { input_->OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    std::optional<TimedLevels> next = input_->NextTimedLevels(untilNs);
    if (next && next->levels.signal != signal_) {
      signal_ = next->levels.signal;
      feed_.PushEdge(FedEdge{next->timeNs, signal_});
    }
    return next;
  }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override { return input_->OnPassTime(passTimeNs); }
  void SetInputWake(WorkerWake* wake) override { input_->SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { input_->ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return input_->OwnTimingKeyer(); }

 private:
  std::unique_ptr<Port> input_;
  DecodeFeed& feed_;
  bool signal_ = false;  // the worker's: the level last handed over
};

}  // namespace didada
