#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

#include "audio/portaudio_session.hpp"
#include "audio/spectrum_tap.hpp"
#include "audio/tone_detector.hpp"
#include "loop/decode_feed.hpp"
#include "port/port.hpp"
#include "port/port_error.hpp"
#include "port/spsc_ring.hpp"

namespace didada {

// `audio[:DEVICE]`: the radio's audio live from a sound card through PortAudio (ALSA, and
// PulseAudio or PipeWire through ALSA's "pulse" device). Thread contract:
//  - the PortAudio callback only copies samples into a lock-free ring (no lock, no
//    allocation), and notes the CLOCK_MONOTONIC time of the stream's first sample once;
//  - the port's detector thread runs the tone detector on them and puts the edges, dated by
//    their sample on that time base, into a second lock-free ring;
//  - the worker takes the edges in NextTimedLevels, and is woken for them;
//  - the detector thread also feeds a spectrum for a tuning display, which one reader thread
//    takes (Spectrum().Take), so the display shows the very input and detector the station
//    decodes, without opening the device a second time.
// Samples that found the ring full are replaced by silence, so the time base never slips.
// The keying line goes nowhere (combine with a key port for that).
class AudioInputPort final : public Port {
 public:
  // device: see FindPortAudioDevice; the error is a PortError of kind Device.
  static PortResult<AudioInputPort> Open(std::string_view device, ToneDetectorOptions options = {});
  ~AudioInputPort() override;

  void SetKeyingLine(bool /*keyDown*/) override {}
  void OnLoopStart(std::chrono::steady_clock::time_point start) override;
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override;
  void SetInputWake(WorkerWake* wake) override { inputWake_.Set(wake); }

  // The PortAudio callback only: stores a buffer of input samples.
  void OnSamples(const float* input, unsigned long frames);

  // The tuning display's: Take only, from one thread.
  SpectrumTap& Spectrum() { return spectrum_; }
  // What the detector sees, for a decoder beside the loop's receiver (DecodeTapPort).
  DecodeFeed& Feed() { return feed_; }

 private:
  AudioInputPort(std::unique_ptr<PortAudioSession> session, int rate, ToneDetectorOptions options);
  void Detect(std::stop_token stop);

  std::unique_ptr<PortAudioSession> session_;
  void* stream_ = nullptr;  // PaStream*
  int rate_;
  ToneDetector detector_;  // the detector thread's alone
  DecodeFeed feed_;
  std::int64_t lastShown_ = DecodeFeed::kUnknown;  // the detector thread's
  SpscRing<float, 1 << 16> samples_;
  SpscRing<TimedLevels, 4096> edges_;
  WakeSlot inputWake_;
  std::atomic<std::int64_t> firstSampleNs_{-1};  // set once by the callback
  std::atomic<std::uint64_t> dropped_{0};        // samples the callback could not store
  bool idleSent_ = false;                        // the worker's
  std::int64_t loopStartNs_ = 0;                 // the worker's
  SpectrumTap spectrum_;                         // produced by the detector thread
  std::jthread thread_;
};

}  // namespace didada
