#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "rig/rig_error.hpp"

namespace didada {

// Where rigctld listens. The port stays text because getaddrinfo takes it so; it is checked
// to be a number 1..65535.
struct RigAddress {
  std::string host = "127.0.0.1";
  std::string port = "4532";
};

// The address, or why the text is not one.
using RigAddressResult = Result<RigAddress, RigError>;

// The --rig value HOST[:PORT]: "localhost", "192.168.1.5:4533", "[::1]:4532", "[fe80::1%eth0]".
// An IPv6 address takes brackets so that its colons are not read as the port; numeric ports
// only, the default is 4532.
RigAddressResult ParseRigAddress(std::string_view text);

// The same for a value typed by the operator (UTF-8: the command line, the preferences). A
// character Windows-1251 cannot hold is never dropped (that could leave another valid host
// name): the UTF-8 bytes go on as they are and fail as a character a host name cannot have.
RigAddressResult ParseRigAddressUtf8(std::string_view text);

// "host:port", or "[host]:port" for an IPv6 address (a ":" or a "%" in it): the form
// ParseRigAddress reads back.
std::string RigAddressText(const RigAddress& address);

}  // namespace didada
