#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "port/port.hpp"
#include "port/port_error.hpp"

namespace didada {

// On failure `port` is still a usable Port without access (writes only change the shadow
// byte, nothing is received), wrapped in the key log when one was asked for.
struct PortOpenResult {
  std::unique_ptr<Port> port;
  std::optional<PortError> error;
};

class PpdevSystem;

// portName, the --port value: "/dev/parportN" (empty means "/dev/parport0"; any other path is taken as a ppdev
// device, so udev links work), "loopback" or "replay:FILE"; paths in the file-name encoding.
// keyLogFile empty: no key log. A key log that cannot be created is an open failure too.
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile);
// The same with the ppdev system calls going through `system`, which must outlive the port.
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system);

// A backend built above the port library (the audio input): the opened port for a --port value
// of its kind, nullopt for any other value, which then goes to the backends above.
using PortBackend = std::function<std::optional<PortOpenResult>(std::string_view portName)>;
// The same with `backend` asked first; the key log wraps whatever it opened.
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system,
                        const PortBackend& backend);

}  // namespace didada
