#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/portaudio_session.hpp"
#include "audio/sidetone_renderer.hpp"
#include "audio/sound_error.hpp"
#include "base/result.hpp"

namespace didada {

struct SidetoneSettings {
  bool enabled = true;
  double pitchHz = 650;
  double level = 0.3;  // of full scale
  std::string device;  // PortAudio output, see FindPortAudioDevice; empty = the default
  // How far behind the key line the tone is rendered, in ms, on top of the sound card's own
  // latency: it must cover one callback's buffer and how late callbacks come. Shorter, and
  // a busy machine's late callbacks shift single elements (never shorten or drop them).
  double latencyMs = kDefaultLatencyMs;
  static constexpr double kDefaultLatencyMs = 6;
  static constexpr double kMinLatencyMs = 1;
  static constexpr double kMaxLatencyMs = 100;
};

// The sidetone on a sound card output through PortAudio; its callback only renders (see
// SidetoneRenderer). Settings can be changed from any thread while it plays.
class SidetoneOutput {
 public:
  static constexpr int kPreferredRate = 48000;

  // The error is the reason in Windows-1251.
  static Result<std::unique_ptr<SidetoneOutput>, SoundError> Open(const SidetoneSettings& settings);
  ~SidetoneOutput();
  SidetoneOutput(const SidetoneOutput&) = delete;
  SidetoneOutput& operator=(const SidetoneOutput&) = delete;

  SidetoneRenderer& renderer() { return *renderer_; }
  // How late the sound of a key change leaves the sound card, in seconds: the renderer's fixed
  // delay plus the output latency PortAudio reports for the open stream. The stream is asked
  // for the device's low latency and lets the host pick its buffer size.
  double FixedDelaySeconds() const { return static_cast<double>(delayNs_) / 1e9; }
  double ReportedOutputLatencySeconds() const;

 private:
  SidetoneOutput(std::unique_ptr<PortAudioSession> session, std::unique_ptr<SidetoneRenderer> renderer);

  std::unique_ptr<PortAudioSession> session_;
  std::unique_ptr<SidetoneRenderer> renderer_;
  void* stream_ = nullptr;  // PaStream*
  std::int64_t delayNs_ = 0;
};

}  // namespace didada
