#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace didada {

// Where the keying server listens. Loopback unless the operator names another address.
struct NetKeyerAddress {
  std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address
  std::uint16_t port = 6789;
  bool operator==(const NetKeyerAddress&) const = default;
};

struct NetKeyerAddressResult {
  bool off = false;                        // "off": no server
  std::optional<NetKeyerAddress> address;  // set when it parsed and is not off
  std::string error;                       // UTF-8, when neither
};

// "off", "PORT", "HOST:PORT" or "[IPV6]:PORT"; HOST a numeric address, PORT 1..65535.
NetKeyerAddressResult ParseNetKeyerAddress(std::string_view text);
// The text form ParseNetKeyerAddress reads back.
std::string NetKeyerAddressText(const NetKeyerAddress& address);

// True for 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104.
bool IsLoopbackHost(std::string_view host);

// Senders a server on another address than loopback accepts, besides loopback: numeric
// addresses separated by commas or spaces. The first entry that is not an address is the error.
struct AllowedSenders {
  std::vector<std::string> hosts;
  std::string error;  // UTF-8
};
AllowedSenders ParseAllowedSenders(std::string_view text);

}  // namespace didada
