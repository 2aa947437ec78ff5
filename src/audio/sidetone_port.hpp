#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/sidetone_output.hpp"
#include "audio/sidetone_renderer.hpp"
#include "loop/loop_clock.hpp"
#include "port/port.hpp"

namespace didada {

// Wraps any port and sounds the sidetone: every change of the keying line is stamped with
// CLOCK_MONOTONIC and handed, lock-free, to the output's renderer, which plays it on the
// sample of that time one fixed delay later. Everything else goes to the wrapped port
// unchanged. Same thread contract as the wrapped port.
class SidetonePort final : public Port {
 public:
  using Now = std::int64_t (*)();

  // `renderer` must outlive the port (it is usually the sidetone output's, kept alongside).
  SidetonePort(std::unique_ptr<Port> inner, SidetoneRenderer& renderer, Now now = &MonotonicNowNs);

  void SetKeyingLine(bool keyDown) override;
  std::optional<LineLevels> ReadLevels() override { return inner_->ReadLevels(); }
  bool Polled() const override { return inner_->Polled(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { inner_->OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override { return inner_->NextTimedLevels(untilNs); }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override { return inner_->OnPassTime(passTimeNs); }
  void SetInputWake(WorkerWake* wake) override { inner_->SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { inner_->ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return inner_->OwnTimingKeyer(); }

 private:
  std::unique_ptr<Port> inner_;
  SidetoneRenderer& renderer_;
  Now now_;
  bool down_ = false;
};

// A port with its sidetone: `output` is empty when the sidetone is off or has no sound
// device, and then `warning` (Windows-1251) says why, once, for the terminal; the port works
// the same either way.
struct SidetoneWrapResult {
  std::unique_ptr<Port> port;
  std::unique_ptr<SidetoneOutput> output;  // destroy after `port`
  std::string warning;
};

SidetoneWrapResult WrapWithSidetone(std::unique_ptr<Port> port, const SidetoneSettings& settings);

}  // namespace didada
