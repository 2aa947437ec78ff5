#pragma once

#include <string>

namespace didada {

// Which part of the port could not be opened; decides the first line of the message.
enum class PortErrorKind {
  Device,        // a parallel port device
  SerialDevice,  // a serial port (serial:DEVICE)
  AudioDevice,   // a sound input (audio[:DEVICE])
  ReplayFile,    // the timing file of replay:FILE
  KeyLog,        // the --key-log file
};

// Every text is Windows-1251.
struct PortError {
  std::string device;  // the device or file as the operator named it
  std::string reason;  // what is wrong, in the station's words
  std::string detail;  // the system's own text or the offending line, e.g. "строка 3: mark 60xs"
  PortErrorKind kind = PortErrorKind::Device;
};

// The station's one message for a port that cannot be opened, Windows-1251, lines separated by
// "\n": «Не найдено устройство /dev/parport0 для работы с LPT! См. справку.», then the reason,
// then the detail when there is one.
std::string PortErrorMessage(const PortError& error);

}  // namespace didada
