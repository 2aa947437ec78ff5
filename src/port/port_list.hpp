#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace didada {

// One port the operator can pick.
struct PortChoice {
  enum class Kind { Parallel, Serial };
  Kind kind = Kind::Serial;
  std::string device;  // the path to give after "serial:" or as the --port value
  std::string label;   // what the list shows, UTF-8: the by-id name and the tty it points to
};

// The ports of this machine, parallel first, each sorted by name: /dev/parport*, then the
// serial ports of /dev/serial/by-id (the stable names of USB adapters), then /dev/ttyUSB* and
// /dev/ttyACM* not already named by a by-id link, then /dev/ttyS* whose UART the kernel found
// (its /sys/class/tty/<name>/type is not 0). No port is opened: opening a tty raises DTR and
// RTS, which would key a transmitter wired to it. `root` stands for "/" in tests.
std::vector<PortChoice> ListPorts(const std::filesystem::path& root = "/");

}  // namespace didada
