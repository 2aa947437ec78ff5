#pragma once

#include <optional>
#include <portaudio.h>
#include <string>
#include <string_view>

#include "audio/sound_error.hpp"
#include "base/result.hpp"

namespace didada {

// PortAudio initialised for as long as the session lives (PortAudio counts its users). Made
// and destroyed on the thread that opens ports, never in a callback.
class PortAudioSession {
 public:
  PortAudioSession();
  ~PortAudioSession();
  PortAudioSession(const PortAudioSession&) = delete;
  PortAudioSession& operator=(const PortAudioSession&) = delete;

  // Empty when PortAudio is usable, otherwise its reason.
  const std::string& Error() const { return error_; }

 private:
  bool initialised_ = false;
  std::string error_;
};

// The PortAudio device for `name`: empty = the default input (or output); a number = that
// device index; otherwise the first device whose name contains `name`. nullopt: none such,
// or none with channels in that direction.
std::optional<int> FindPortAudioDevice(std::string_view name, bool input);

// A sound input as the station takes it: mono, float, at 8 kHz where the device offers that
// (a CW tone needs no more), else at the device's own rate.
struct SoundInput {
  int device = -1;  // PortAudio index; -1 with alsaDevice set
  int rate = 0;     // Hz
  // A source of the sound server, opened as this ALSA device string through PortAudio's ALSA
  // host (the server's ALSA plugin); empty for a device of PortAudio's list.
  std::string alsaDevice;
};

// The input `device` names, or why there is none (Windows-1251): empty = the default input, a
// number = that PortAudio device, a source name of the sound server exactly, otherwise the first
// PortAudio input whose name contains `device`. The reason for a name that matches nothing lists
// the inputs there are. PortAudio must be initialised (a PortAudioSession without an error).
Result<SoundInput, SoundError> FindSoundInput(std::string_view device);

// The input callback for a `Sink` given as the stream's user data: each buffer of mono samples
// goes to its OnSamples(const float* samples, unsigned long frames), on PortAudio's thread.
template <class Sink>
int ForwardSamples(const void* input, void* /*output*/, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
                   PaStreamCallbackFlags /*flags*/, void* sink) {
  static_cast<Sink*>(sink)->OnSamples(static_cast<const float*>(input), frames);
  return paContinue;
}

// Opens and starts `input`, `callback` called with `user`. The stream is in `*stream` as soon
// as it is open, to be closed with CloseStream even when starting it failed; PortAudio's reason
// when it did.
Result<void, SoundError> StartSoundInput(const SoundInput& input, PaStreamCallback* callback, void* user,
                                         void** stream);

// Stops and closes a stream (a PaStream*; null: nothing). After it the stream's callback is
// never called again, so what the callback uses may go.
void CloseStream(void* stream);

}  // namespace didada
