#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "port/port.hpp"

namespace didada {

// How long the receiver stays deaf after the key goes up: the radio's own monitor and its
// receiver's recovery (AGC, the relay) still sound for a while after the last element sent.
struct KeyingMute {
  bool enabled = true;
  std::int64_t tailNs = 150'000'000;
};

// Wraps a live sound input so that the station does not decode its own transmission coming back
// through the radio's monitor: changes stamped while the key is down, and for `tailNs` after it
// goes up, are dropped, and a received mark still shown when the key goes down ends there.
// After the quiet time the input is followed again from its next change on (a mark that began
// inside it is not shown halfway). Key changes are stamped with the time of the pass that wrote
// them (OnPassTime). Same thread contract as the wrapped port (the worker's).
class KeyingMutePort final : public Port {
 public:
  KeyingMutePort(std::unique_ptr<Port> input, std::int64_t tailNs) : input_(std::move(input)), tailNs_(tailNs) {}

  void SetKeyingLine(bool keyDown) override;
  std::optional<LineLevels> ReadLevels() override { return input_->ReadLevels(); }
  bool Polled() const override { return input_->Polled(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { input_->OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override;
  std::int64_t OnPassTime(std::int64_t passTimeNs) override {
    passNs_ = passTimeNs;
    return input_->OnPassTime(passTimeNs);
  }
  void SetInputWake(WorkerWake* wake) override { input_->SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { input_->ReleaseKeyNow(); }

  Port& inner() { return *input_; }

 private:
  bool Muted(std::int64_t timeNs) const;

  std::unique_ptr<Port> input_;
  std::int64_t tailNs_;
  bool keyDown_ = false;
  bool changePending_ = false;
  std::int64_t passNs_ = 0;       // the pass being run
  std::int64_t changeNs_ = 0;     // when the pending key change was written
  std::int64_t downNs_ = kNever;  // the last key-down; kNever before the first
  std::int64_t upNs_ = kNever;    // the key-up after it; kNever while the key is down
  std::optional<LineLevels> shown_;
};

// `input` wrapped in a KeyingMutePort when `mute` is enabled, else `input` itself.
std::unique_ptr<Port> MuteWhileKeying(std::unique_ptr<Port> input, const KeyingMute& mute);

}  // namespace didada
