#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "audio/portaudio_session.hpp"
#include "audio/spectrum_tap.hpp"
#include "audio/tone_detector.hpp"
#include "audio/wav_reader.hpp"
#include "port/spsc_ring.hpp"

namespace didada {

// Watches an input for a tuning display while the station's own port does something else:
// a sound input (as `audio:DEVICE` names it) or a WAV recording played in real time over and
// over. A thread of its own runs a tone detector with the given options and a SpectrumTap on
// the samples; the display takes frames with Take. Thread contract as AudioInputPort's: the
// PortAudio callback only copies samples into a lock-free ring. Made and destroyed on one
// thread (the GUI's); destruction stops the stream, then joins the thread.
class SpectrumMonitor {
 public:
  static Result<std::unique_ptr<SpectrumMonitor>, SoundError> OpenInput(std::string_view device,
                                                                        ToneDetectorOptions options = {});
  static Result<std::unique_ptr<SpectrumMonitor>, SoundError> OpenRecording(const std::filesystem::path& file,
                                                                            ToneDetectorOptions options = {});
  ~SpectrumMonitor();
  SpectrumMonitor(const SpectrumMonitor&) = delete;
  SpectrumMonitor& operator=(const SpectrumMonitor&) = delete;

  // The display's thread: the newest frame, see SpectrumTap::Take.
  bool Take(SpectrumFrame& frame) { return tap_.Take(frame); }

  // The PortAudio callback only.
  void OnSamples(const float* input, unsigned long frames);

 private:
  SpectrumMonitor(int rate, ToneDetectorOptions options);
  void Start();
  void RunInput(std::stop_token stop);
  void RunRecording(std::stop_token stop);

  int rate_;
  ToneDetector detector_;  // the monitor thread's alone
  SpectrumTap tap_;
  std::unique_ptr<PortAudioSession> session_;
  void* stream_ = nullptr;             // PaStream*
  SpscRing<float, 1 << 15> samples_;   // callback → monitor thread
  std::filesystem::path file_;         // a recording: reopened at its end
  std::unique_ptr<WavReader> reader_;  // the monitor thread's once it runs
  std::jthread thread_;                // last: stopped and joined before the rest goes
};

}  // namespace didada
