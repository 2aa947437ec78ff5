#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "port/text_keyer.hpp"

namespace didada {

// The contacts of a paddle in a status byte, set = closed: the dit contact, the dah contact,
// and a straight key's (or a bug's own) contact, which keys directly whatever the keyer's mode.
// A port without them leaves the bits clear.
inline constexpr std::uint8_t kDitContactBit = 0x20;
inline constexpr std::uint8_t kDahContactBit = 0x10;
inline constexpr std::uint8_t kHandKeyBit = 0x08;
inline constexpr std::uint8_t kKeyContactBits = kDitContactBit | kDahContactBit | kHandKeyBit;

// A status byte a port took with its own time stamp: the byte as ReadStatus would give it
// (bit 7 the received signal, 0 = present; bit 6 the frequency counter's input; bits 5 and 4
// a paddle's contacts), and the
// CLOCK_MONOTONIC time it became true, in nanoseconds.
struct TimedStatus {
  std::int64_t timeNs = 0;
  std::uint8_t status = 0;
};

// The station's port operations (opening is OpenPort, port/open_port.hpp). After opening, every call
// comes from the worker thread; a backend needs no locking unless it says otherwise.
class Port {
 public:
  virtual ~Port() = default;

  // Sets (key down) or clears bit 7 of the data shadow byte and writes the whole byte, also
  // when the state does not change.
  virtual void SetKeyingLine(bool keyDown) = 0;

  // The status register byte: bit 7 is the received signal (0 = signal present), bit 6 the
  // frequency counter's input, bits 5, 4 and 3 the key contacts (kDitContactBit,
  // kDahContactBit, kHandKeyBit; clear without them). nullopt: no port access.
  virtual std::optional<std::uint8_t> ReadStatus() = 0;

  // Called once by the worker as the station loop starts: replays and the key log count
  // their time from here.
  virtual void OnLoopStart(std::chrono::steady_clock::time_point /*start*/) {}

  // Ports that time their own input (serial modem lines through TIOCMIWAIT, audio through its
  // sample clock): the oldest status change not yet handed over that happened at or before
  // `untilNs`, nullopt when there is none. The worker asks at every pass, with the pass's own
  // time, until nullopt, and applies each change at that pass. Such a port's ReadStatus gives
  // nullopt, so its input is never read twice; a polled port keeps the default.
  virtual std::optional<TimedStatus> NextTimedStatus(std::int64_t /*untilNs*/) { return std::nullopt; }

  // Puts the keying line (and any PTT line) up with one async-signal-safe system call on the
  // open device, touching no state the worker uses: for a fatal-signal handler and for the
  // stall guard's thread while the worker is stuck. Ports without a device do nothing.
  virtual void ReleaseKeyNow() noexcept {}

  // A port that is a keyer with its own timing (GUI thread); the key line it is given then
  // keys nothing, and the station sends its texts here. Wrappers hand on their inner port's.
  virtual TextKeyer* OwnTimingKeyer() { return nullptr; }
};

}  // namespace didada
