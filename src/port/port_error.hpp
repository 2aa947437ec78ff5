#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"

namespace didada {

// Which part of the port could not be opened; decides the first line of the message.
enum class PortErrorKind {
  Device,        // a parallel port device
  SerialDevice,  // a serial port (serial:DEVICE)
  AudioDevice,   // a sound input (audio[:DEVICE])
  ReplayFile,    // the timing file of replay:FILE, or the recording of wav:FILE
  KeyLog,        // the --key-log file
  PortOptions,   // the text of the port's value itself (serial options, a missing file name)
};

// Why a port could not be opened. Every text is Windows-1251.
struct PortError {
  std::string device;  // the device or file as the operator named it
  std::string reason;  // what is wrong, in the station's words
  std::string detail;  // the system's own text or the offending line, e.g. "строка 3: mark 60xs"
  PortErrorKind kind = PortErrorKind::Device;
  // The device is not there at all (rather than there and unusable: no rights, busy, not
  // that kind of device); decides between "not found" and "cannot be used".
  bool missing = false;
};

// The station's one message for a port that cannot be opened, Windows-1251, lines separated by
// "\n": a first line naming the device and the cause («Не найдено устройство /dev/parport0 для
// работы с LPT! См. справку.» for a parallel port that is not there), then the reason, then the
// detail when there is one.
std::string PortErrorMessage(const PortError& error);

// A backend's opening: the port, or why it could not be opened.
template <class P>
using PortResult = Result<std::unique_ptr<P>, PortError>;

}  // namespace didada
