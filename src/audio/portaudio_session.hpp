#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Stops and closes a stream (a PaStream*; null: nothing). After it the stream's callback is
// never called again, so what the callback uses may go.
void CloseStream(void* stream);

}  // namespace didada
