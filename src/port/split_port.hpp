#pragma once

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
  std::optional<std::uint8_t> ReadStatus() override { return input_->ReadStatus(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override {
    input_->OnLoopStart(start);
    key_->OnLoopStart(start);
  }
  std::optional<TimedStatus> NextTimedStatus(std::int64_t untilNs) override { return input_->NextTimedStatus(untilNs); }
  void ReleaseKeyNow() noexcept override { key_->ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return key_->OwnTimingKeyer(); }

 private:
  std::unique_ptr<Port> input_;
  std::unique_ptr<Port> key_;
};

}  // namespace didada
