#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace didada {

// The modem-control lines of a serial port, as the TIOCM_* bits of <sys/ioctl.h>.
enum class ModemLine { None, Dtr, Rts, Cts, Dsr, Dcd };

// Its TIOCM_* bit; 0 for None.
int ModemLineBit(ModemLine line);

// How a serial port is wired to the radio: the value of `--port serial:...` taken apart.
struct SerialOptions {
  std::string device;                  // the tty path as given (by-id links work)
  ModemLine keyLine = ModemLine::Dtr;  // set = key down
  ModemLine pttLine = ModemLine::None;
  std::chrono::milliseconds lead{0};     // PTT up this long before the first key-down
  std::chrono::milliseconds tail{0};     // PTT down this long after the last key-up
  ModemLine inputLine = ModemLine::Cts;  // asserted = signal present, unless inverted
  bool invert = false;
  ModemLine frequencyLine = ModemLine::None;  // the frequency counter's pulses
  // Held set while the port is open: the supply of key contacts wired to the input.
  ModemLine supplyLine = ModemLine::None;
  // A paddle's two contacts, or a straight key (or a bug's own contacts) on one line; asserted
  // = closed, unless paddleInvert.
  ModemLine ditLine = ModemLine::None;
  ModemLine dahLine = ModemLine::None;
  ModemLine handKeyLine = ModemLine::None;
  bool paddleInvert = false;

  bool operator==(const SerialOptions&) const = default;
};

struct SerialOptionError {
  std::string reason;  // Windows-1251
  std::string item;    // the offending part as written
};

// The rule that the key and the PTT never share a line and the supply of key contacts takes a
// line of neither. The reason (Windows-1251), or empty when the options keep to it.
std::string_view OutputLineClash(const SerialOptions& options);

// The rule that no two inputs share a line: the received signal, the frequency counter, the
// paddle's dit and dah contacts and the hand key each need a line of their own, and a hand key
// goes without a paddle. The reason (Windows-1251), or empty when the options keep to it.
std::string_view InputLineClash(const SerialOptions& options);

// "/dev/ttyUSB0,key=dtr,ptt=rts,lead=30,tail=50,in=cts,invert,freq=dcd,power=rts" (the text
// after "serial:"), and a paddle's "dit=cts,dah=dsr" or a key's "handkey=dcd", with
// "paddle-invert". Items in any order, each at most once; `ptt` alone takes the line the key
// does not use; lead and tail are whole milliseconds 0..1000 and need a PTT line; no two
// functions on one line. Without `in=` the received signal takes the first of cts, dsr, dcd no
// other input uses (none when all three are taken); a paddle needs both its contacts.
Result<SerialOptions, SerialOptionError> ParseSerialOptions(std::string_view text);

// The shortest text ParseSerialOptions reads back as `options` (defaults left out).
std::string FormatSerialOptions(const SerialOptions& options);

}  // namespace didada
