#include "station/station_runtime.hpp"

#include <utility>

#include "audio/decode_tap_port.hpp"
#include "audio/sidetone_port.hpp"
#include "port/no_access_port.hpp"

namespace didada {
namespace {

// The key log as the stack's port: it stays the runtime's when the stack goes.
class KeyLogView final : public Port {
 public:
  explicit KeyLogView(KeyLogPort& log) : log_(log) {}
  void SetKeyingLine(bool keyDown) override { log_.SetKeyingLine(keyDown); }
  std::optional<LineLevels> ReadLevels() override { return log_.ReadLevels(); }
  bool Polled() const override { return log_.Polled(); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { log_.OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override { return log_.NextTimedLevels(untilNs); }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override { return log_.OnPassTime(passTimeNs); }
  void SetInputWake(WorkerWake* wake) override { log_.SetInputWake(wake); }
  void ReleaseKeyNow() noexcept override { log_.ReleaseKeyNow(); }
  TextKeyer* OwnTimingKeyer() override { return log_.OwnTimingKeyer(); }

 private:
  KeyLogPort& log_;
};

}  // namespace

struct StationRuntime::PortStack {
  PortStack(StationCore& core, RunningSpectrum running, std::unique_ptr<Port> keyed)
      : spectrum(running),
        port(std::move(keyed)),
        loop(*port, core.receiver(), core.keying(), core.frequencyCounter(), core.passCounter()),
        fatalRelease(*port),
        guard(LoopWatch{loop.Heartbeat(), loop.KeyIsDown(), loop.Hold(), *port}) {
    fatalRelease.HoldKeying(loop.Hold());
  }

  // The port's live sound input; lives with the port.
  RunningSpectrum spectrum;
  std::unique_ptr<Port> port;
  Loop loop;
  // While the port is open: a fatal signal writes key-up on it.
  FatalSignalRelease fatalRelease;
  // Writes key-up when the worker stalls with the key down; its thread is joined first.
  StallGuard guard;
};

StationRuntime::StationRuntime(StationCore& core, RuntimeOptions options, Opener opener)
    : core_(core), options_(std::move(options)), opener_(std::move(opener)) {
  if (!opener_) {
    opener_ = [](const PortSpec& chosen, const RuntimeOptions& opening, RunningSpectrum* spectrum) {
      return OpenStationPort(chosen, {}, opening.detector, spectrum, opening.mute, opening.decode);
    };
  }
}

StationRuntime::~StationRuntime() {
  worker_.Stop();
  Close();
  // keyLog_ then goes with the last port inside it.
}

std::optional<PortError> StationRuntime::Open(const std::optional<PortSpec>& chosen) {
  Stop();
  Close();
  portSpec_ = chosen;
  RunningSpectrum running;
  PortOpenResult opened =
      chosen ? opener_(*chosen, options_, &running) : PortOpenResult{std::make_unique<NoAccessPort>(), std::nullopt};
  std::optional<PortError> error = std::move(opened.error);
  std::unique_ptr<Port> port = std::move(opened.port);
  if (chosen && running.feed == nullptr && options_.keyedLineLookback && !error) {
    constexpr int kNsRate = 1'000'000'000;
    lineFeed_ = std::make_unique<DecodeFeed>(kNsRate);
    port = std::make_unique<DecodeTapPort>(std::move(port), *lineFeed_, true);
    running.feed = lineFeed_.get();
  }
  if (!keyLogTried_ && !options_.keyLog.empty()) {
    keyLogTried_ = true;
    auto logged = KeyLogPort::Open(port, options_.keyLog);
    if (logged) {
      keyLog_ = std::move(*logged);
    } else if (error) {
      // Both failed: one message, the port first; the log's failure is not hidden.
      error->detail += "\n" + PortErrorMessage(logged.error());
    } else {
      // The port keeps working without the log; only the log is reported.
      error = std::move(logged).error();
    }
  }
  if (keyLog_) {
    if (port) keyLog_->ReplaceInner(std::move(port));
    port = std::make_unique<KeyLogView>(*keyLog_);
  }
  // The sidetone follows whatever the port keys.
  if (!sidetoneTried_) {
    sidetoneTried_ = true;
    SidetoneWrapResult wrapped = WrapWithSidetone(std::move(port), options_.sidetone);
    sidetone_ = std::move(wrapped.output);
    sidetoneWarning_ = std::move(wrapped.warning);
    port = std::move(wrapped.port);
  } else if (sidetone_) {
    port = std::make_unique<SidetonePort>(std::move(port), sidetone_->renderer());
  }
  stack_ = std::make_unique<PortStack>(core_, running, std::move(port));
  if (running.feed != nullptr) {
    // A keyed line has no spectrum to squelch by.
    const bool squelch = options_.decode.squelch && lineFeed_ == nullptr;
    core_.SetSoundDecode(running.feed, LookbackOptions{.squelch = squelch, .soft = options_.decode.soft});
  }
  core_.SetKeyHold(&stack_->loop.Hold());
  return error;
}

void StationRuntime::Start() {
  if (!stack_) Open(std::nullopt);
  worker_.Start(stack_->loop);
}

void StationRuntime::Stop() {
  worker_.Stop();
  // The worker is gone: the port is this thread's now.
  if (stack_) stack_->port->SetKeyingLine(false);
}

std::optional<PortError> StationRuntime::SwitchPort(const std::optional<PortSpec>& chosen) {
  const bool running = worker_.Running();
  std::optional<PortError> error = Open(chosen);
  if (running) worker_.Start(stack_->loop);
  return error;
}

void StationRuntime::Close() {
  if (!stack_) return;
  core_.SetKeyHold(nullptr);
  // The feed goes with the port.
  if (core_.SoundDecoding()) core_.SetSoundDecode(nullptr);
  stallsBefore_ += stack_->guard.stalls();
  stack_.reset();
  // The old port is released before a new one is opened, also inside the key log.
  if (keyLog_) keyLog_->ReplaceInner(std::make_unique<NoAccessPort>());
  lineFeed_.reset();
}

RunningSpectrum StationRuntime::spectrum() const { return stack_ ? stack_->spectrum : RunningSpectrum{}; }

std::uint64_t StationRuntime::stalls() const { return stallsBefore_ + (stack_ ? stack_->guard.stalls() : 0); }

KeyLogPort::Problems StationRuntime::keyLogProblems() const {
  if (!keyLog_) return {};
  return keyLog_->problems();
}

StationRuntime::Loop* StationRuntime::loop() { return stack_ ? &stack_->loop : nullptr; }

TextKeyer* StationRuntime::ownTimingKeyer() { return stack_ ? stack_->port->OwnTimingKeyer() : nullptr; }

}  // namespace didada
