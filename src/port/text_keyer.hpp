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

// How a keyer with its own timing is to key, from the station's keyer preferences.
struct OwnTimingShape {
  enum class Paddle { IambicA, IambicB, Ultimatic, Bug };
  Paddle paddle = Paddle::IambicB;
  bool swap = false;            // the dit contact makes dahs, for a left hand
  int switchpointPercent = 50;  // of an element, after which the other contact is remembered
  double dahRatio = 3;          // the dah over the dit
  int farnsworthWpm = 0;        // the gaps stretched to this overall speed; 0: off
  bool operator==(const OwnTimingShape&) const = default;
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
  // Its paddle's mode, its weight and its spacing; a keyer without such settings ignores it.
  virtual void SetShape(const OwnTimingShape& /*shape*/) {}
  virtual TextKeyerReport TakeReport() = 0;
};

}  // namespace didada
