#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace didada {

// What one request of a logger asks the station to do, in the order it must be done.
enum class NetKeyerCode {
  Journal,     // text: the request's text as it goes into the journal (Windows-1251)
  Key,         // text: a KeyPattern to key
  SpeedStep,   // value: WPM to add to the speed from here on (+2 or -2)
  Echo,        // text: the bytes to send back to the sender once everything before is keyed
  Reset,       // speed, tone and volume back to the operator's, the pending reply forgotten
  Speed,       // value: WPM, 4..60
  Tone,        // value: Hz, 0..4000; 0 = silent
  Abort,       // the station's Stop
  WordMode,    // accepted; the station keys every request whole and in order anyway
  Weight,      // value: -50..50; accepted, the station keys fixed 1:3 elements
  Ptt,         // value: 0/1; accepted, the port's PTT line follows the key with its own lead and tail
  PttDelay,    // value: ms, 0..50; accepted, as Ptt
  Tune,        // value: seconds, 0..10: key down that long (0 ends a tune)
  Volume,      // value: percent, 0..100
  ReplyAfter,  // text: sent back, after "h", once the next text has been keyed
  Ignored,     // text: why (UTF-8); a request the station has nothing to do for
  Refused,     // text: why (UTF-8); a request the station does not follow on purpose
};

struct NetKeyerCommand {
  NetKeyerCode code;
  int value = 0;
  std::string text = {};
  bool operator==(const NetKeyerCommand&) const = default;
};

// The longest request taken; the rest of a longer datagram is dropped.
inline constexpr std::size_t kNetKeyerRequestBytes = 256;

// One datagram → what it asks for. A datagram that starts with ESC (27) is one command: a
// code character and its value. Any other datagram is text to key: in-text '+' and '-' step
// the speed by 2 WPM, '~' adds a gap of two units, a '^' at its end asks for the text back
// once keyed; '*' is AR, '=' BT, '<' SK, '(' KN, '&' AS, '>' BK. Text that is well-formed
// UTF-8 is read as such (Cyrillic keyed in Russian Morse); otherwise its bytes are Latin-1.
// Letters with diacritics are keyed as their base letter.
std::vector<NetKeyerCommand> ParseNetKeyerRequest(std::string_view datagram);

}  // namespace didada
