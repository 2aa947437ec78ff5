#pragma once

#include <optional>
#include <string>

namespace didada {

// What a keyer with its own timing sent back since the last look.
struct TextKeyerReport {
  std::string paddleText;     // the characters the operator sent with its paddle, ASCII
  std::optional<int> potWpm;  // the speed pot's last position, WPM
  bool breakIn = false;       // its paddle broke in: the keyer dropped what was left of the text
  std::string problem;        // UTF-8, the first trouble on its line since the last look
};

// A keyer that keys the radio with its own hardware timing (a WinKeyer): the station hands it
// what it sends instead of keying the line itself. GUI thread, every call; none blocks.
class TextKeyer {
 public:
  virtual ~TextKeyer() = default;
  // A KeyPattern the station has sent, in send order.
  virtual void Send(const std::string& pattern) = 0;
  // The station's Stop: everything not yet keyed is dropped and the key goes up.
  virtual void Stop() = 0;
  virtual void SetWpm(int wpm) = 0;
  virtual TextKeyerReport TakeReport() = 0;
};

}  // namespace didada
