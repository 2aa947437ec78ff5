#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "port/ppdev_key_input.hpp"
#include "port/serial_options.hpp"

namespace didada {

// The ports with a keying line, each a way of writing the key and (unless a sound input takes
// over) of reading the received signal. Their order is the order the --port value is matched
// in; a new kind of port gets its row in port_spec.cpp.
enum class LinePortKind {
  Parallel,  // any absolute path: a parallel port through ppdev ("/dev/parport0", a udev link),
             // optionally ",paddle" or ",handkey": contacts on its status lines
  Loopback,  // "loopback": the station hears what it keys
  Replay,    // "replay:FILE": the received signal from a timing file
  Serial,    // "serial:DEVICE[,options]": a serial port keyed on a modem line
  WinKeyer,  // "winkeyer:DEVICE": a WinKeyer, which times the signs it is given itself
};

struct LinePortSpec {
  LinePortKind kind = LinePortKind::Parallel;
  // Parallel, WinKeyer: the device; Replay: the file (the file-name encoding, as given).
  // Serial keeps its device in `serial`.
  std::string path = "/dev/parport0";
  SerialOptions serial;                          // Serial only
  PpdevKeyInput keyInput = PpdevKeyInput::None;  // Parallel only

  bool operator==(const LinePortSpec&) const = default;
};

// A received signal taken from sound instead of a port's signal line.
enum class SoundKind {
  Input,      // "audio" (the default input) or "audio:DEVICE" (a PortAudio index or part of a name)
  Recording,  // "wav:FILE": a WAV recording replayed in real time
};

struct SoundSpec {
  SoundKind kind = SoundKind::Input;
  std::string name;  // Input: the device, empty for the default; Recording: the file

  bool operator==(const SoundSpec&) const = default;
};

// One --port value taken apart: what the command line, the preferences and the "Порт" dialog
// all mean by it. Without `sound` the line port does both; with it the line port only keys
// ("audio:USB+serial:/dev/ttyUSB0"), or there is none (receive only).
struct PortSpec {
  std::optional<SoundSpec> sound;
  std::optional<LinePortSpec> line = LinePortSpec{};

  bool operator==(const PortSpec&) const = default;
};

// The port value of one line port alone: LinePortOnly(LinePortKind::Loopback).
inline PortSpec LinePortOnly(LinePortKind kind, std::string path = {}) {
  PortSpec chosen;
  chosen.line->kind = kind;
  chosen.line->path = std::move(path);
  return chosen;
}

// Why a --port value cannot be taken. `reason` is Windows-1251; `item` is the offending part
// as written (the value's own encoding, UTF-8 on the command line).
struct PortSpecError {
  std::string reason;
  std::string item;
};

// The grammar: LINE | SOUND | SOUND+LINE, where
//   LINE  = /PATH[,paddle|,handkey] | loopback | replay:FILE | serial:DEVICE[,options] | winkeyer:DEVICE
//   SOUND = audio | audio:DEVICE | wav:FILE
// The "+" that splits is the last one followed by the start of a LINE, so file and device
// names may hold "+" too. The empty value is the first parallel port.
Result<PortSpec, PortSpecError> ParsePortSpec(std::string_view value);

// The --port value ParsePortSpec reads back as `chosen` (serial defaults left out); empty for a
// port value with neither part.
std::string FormatPortSpec(const PortSpec& chosen);
std::string FormatSoundSpec(const SoundSpec& sound);
std::string FormatLinePortSpec(const LinePortSpec& line);

// What the operator is shown for a port, Windows-1251: «параллельный порт /dev/parport0»,
// «звуковая карта: USB, ключ: COM-порт /dev/ttyUSB0».
std::string PortSpecLabel(const PortSpec& chosen);
std::string SoundSpecLabel(const SoundSpec& sound);
std::string LinePortSpecLabel(const LinePortSpec& line);

// The one-line text of a port value error, Windows-1251: the reason, then the item.
std::string PortSpecErrorText(const PortSpecError& error);

}  // namespace didada
