#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "port/text_keyer.hpp"
#include "port/worker_wake.hpp"

namespace didada {

// A paddle's contacts as bits, set = closed: the dit contact, the dah contact, and a straight
// key's (or a bug's own) contact, which keys directly whatever the keyer's mode. The keyboard's
// paddle hands them over so; LineLevels names them one by one.
inline constexpr std::uint8_t kDitContactBit = 0x20;
inline constexpr std::uint8_t kDahContactBit = 0x10;
inline constexpr std::uint8_t kHandKeyBit = 0x08;
inline constexpr std::uint8_t kKeyContactBits = kDitContactBit | kDahContactBit | kHandKeyBit;

// What the station hears on its input lines: the received signal (true: a signal is present,
// the key at the other end is down), the frequency counter's input line, and a paddle's or a
// straight key's contacts (true: closed; false on a port without them).
struct LineLevels {
  bool signal = false;
  bool counter = false;
  bool dit = false;
  bool dah = false;
  bool handKey = false;
  friend bool operator==(const LineLevels&, const LineLevels&) = default;
};

// The contacts in LineLevels as kDitContactBit, kDahContactBit and kHandKeyBit.
constexpr std::uint8_t ContactBits(const LineLevels& levels) {
  return static_cast<std::uint8_t>((levels.dit ? kDitContactBit : 0) | (levels.dah ? kDahContactBit : 0) |
                                   (levels.handKey ? kHandKeyBit : 0));
}

// Line levels a port took with its own time stamp: the CLOCK_MONOTONIC time they became
// true, in nanoseconds.
struct TimedLevels {
  std::int64_t timeNs = 0;
  LineLevels levels;
};

// The station's port operations (opening is OpenPort, port/open_port.hpp). After opening, every call
// comes from the worker thread; a backend needs no locking unless it says otherwise.
class Port {
 public:
  // No time: the port needs nothing of the loop's clock (NextOutputNs).
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  virtual ~Port() = default;

  // Sets (key down) or clears the keying line and writes it, also when the state does not
  // change.
  virtual void SetKeyingLine(bool keyDown) = 0;

  // Ports whose input the loop has to poll (Polled): the lines now. nullopt: no port access,
  // or nothing polled.
  virtual std::optional<LineLevels> ReadLevels() { return std::nullopt; }
  // True for a port whose input is only seen by reading it (a parallel port); the loop then
  // reads it at a period that follows the received speed. Every other port times its own input.
  virtual bool Polled() const { return false; }

  // Called once by the worker as the station loop starts: replays and the key log count
  // their time from here.
  virtual void OnLoopStart(std::chrono::steady_clock::time_point /*start*/) {}

  // Ports that time their own input (serial modem lines through TIOCMIWAIT, audio through its
  // sample clock, a replay through its file, the loopback through its own key writes): the
  // oldest change not yet handed over that happened at or before `untilNs`, nullopt when
  // there is none. The worker applies each change at the first pass at or after its time; it
  // may ask with kNever to see a change that is still to come (a replay's), and keeps it.
  virtual std::optional<TimedLevels> NextTimedLevels(std::int64_t /*untilNs*/) { return std::nullopt; }

  // The worker, as it comes to run the pass of CLOCK_MONOTONIC time `passTimeNs` and before
  // it writes that pass's key (kNever: a pass without a time, take the clock): a port with
  // timed output of its own (a PTT lead) does what is due. Returns when it next needs a pass,
  // kNever when it needs none.
  virtual std::int64_t OnPassTime(std::int64_t /*passTimeNs*/) { return kNever; }

  // Before the loop starts, from the thread that sets it up: whom the port's input threads
  // notify when they hand over a change, so that a sleeping worker takes it at once. Null:
  // nobody. Ports that poll or need no thread ignore it.
  virtual void SetInputWake(WorkerWake* /*wake*/) {}

  // Puts the keying line (and any PTT line) up with one async-signal-safe system call on the
  // open device, touching no state the worker uses: for a fatal-signal handler and for the
  // stall guard's thread while the worker is stuck. Ports without a device do nothing.
  virtual void ReleaseKeyNow() noexcept {}

  // A port that is a keyer with its own timing (GUI thread); the key line it is given then
  // keys nothing, and the station sends its texts here. Wrappers hand on their inner port's.
  virtual TextKeyer* OwnTimingKeyer() { return nullptr; }
};

}  // namespace didada
