#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "port/port.hpp"

namespace didada {

// The received signal from one port and the keying line on another: a sound input with a
// serial or parallel port's key line. The key port's own input is not read; the input port is
// told of the keying too (it may mute itself meanwhile). Same thread contract as the two ports.
class SplitPort final : public Port {
 public:
  SplitPort(std::unique_ptr<Port> input, std::unique_ptr<Port> key) : input_(std::move(input)), key_(std::move(key)) {}

  void SetKeyingLine(bool keyDown) override {
    key_->SetKeyingLine(keyDown);
    input_->SetKeyingLine(keyDown);
  }
  std::optional<LineLevels> ReadLevels() override { return input_->ReadLevels(); }
  bool Polled() const override { return input_->Polled(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override {
    input_->OnLoopStart(start);
    key_->OnLoopStart(start);
  }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override { return input_->NextTimedLevels(untilNs); }
  // Both: the key port's PTT lead, and the input port's own idea of time.
  std::int64_t OnPassTime(std::int64_t passTimeNs) override {
    return std::min(input_->OnPassTime(passTimeNs), key_->OnPassTime(passTimeNs));
  }
  void SetInputWake(WorkerWake* wake) override { input_->SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { key_->ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return key_->OwnTimingKeyer(); }

 private:
  std::unique_ptr<Port> input_;
  std::unique_ptr<Port> key_;
};

}  // namespace didada
