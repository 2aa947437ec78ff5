#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "port/port.hpp"
#include "port/port_error.hpp"
#include "port/port_spec.hpp"

namespace didada {

// On failure `port` is still a usable Port without access (writes only change the shadow
// byte, nothing is received), wrapped in the key log when one was asked for.
struct PortOpenResult {
  std::unique_ptr<Port> port;
  std::optional<PortError> error;
};

class PpdevSystem;

// Opens the sound part of a port value; it lives above the port library (the audio front end). On
// failure, as OpenPort: a port without access and the error.
using SoundOpener = std::function<PortOpenResult(const SoundSpec& sound)>;

// Opens `chosen`: its line port, or its sound input with the line port keying beside it, then
// the key log around whatever opened (keyLogFile empty: none; a key log that cannot be created
// is an open failure too). The ppdev system calls go through `system`, which must outlive the
// port. Without `sound` a port value with a sound part cannot be opened.
PortOpenResult OpenPort(const PortSpec& chosen, const std::filesystem::path& keyLogFile, PpdevSystem& system,
                        const SoundOpener& sound = {});
// One line port, without a key log.
PortOpenResult OpenLinePort(const LinePortSpec& line, PpdevSystem& system);

// A --port value (ParsePortSpec) opened as above; a value that does not parse gives a port
// without access and the parse error.
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile);
PortOpenResult OpenPort(std::string_view portName, const std::filesystem::path& keyLogFile, PpdevSystem& system);

}  // namespace didada
