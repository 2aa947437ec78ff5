/*
 * Turns the text form of a network keyer's address into a host and port and back, and reads the
 * list of hosts allowed to send. Hosts must be numeric, so parsing never waits for a name lookup.
 * Bad input comes back as an error text in the result rather than as an exception.
 */
#include "netkeyer/net_keyer_address.hpp"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>

namespace didada {
namespace {

bool IsNumericHost(const std::string& host) {
  in6_addr v6{};
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// from_chars takes no sign or leading space, and the end check refuses trailing text: "80x" stops
// at the x and gives nullopt.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

NetKeyerAddressResult ParseNetKeyerAddress(std::string_view text) {
  NetKeyerAddressResult result;
  if (text == "off") {
    result.off = true;
    return result;
  }
  NetKeyerAddress address;
  // Without a colon the whole text is the port, and the host keeps its default, which must still
  // pass the numeric check.
  std::string_view portText = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") {
      result.error = "'" + std::string(text) + "': write an IPv6 address as [ADDRESS]:PORT";
      return result;
    }
    address.host = std::string(text.substr(1, close - 1));
    // For "[::1]:7000" close is 4, so the host is the 3 characters from 1 and the port starts at
    // 6.
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    address.host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
  }
  if (!IsNumericHost(address.host)) {
    result.error = "'" + address.host + "' is not a numeric IPv4 or IPv6 address";
    return result;
  }
  const std::optional<std::uint16_t> port = ParsePort(portText);
  if (!port) {
    result.error = "'" + std::string(portText) + "' is not a UDP port (1..65535)";
    return result;
  }
  address.port = *port;
  result.address = address;
  return result;
}

std::string NetKeyerAddressText(const NetKeyerAddress& address) {
  const std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  return host + ":" + std::to_string(address.port);
}

bool IsLoopbackHost(std::string_view host) {
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

AllowedSenders ParseAllowedSenders(std::string_view text) {
  AllowedSenders allowed;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(", ", start);
    const std::string host(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (host.empty()) continue;
    if (!IsNumericHost(host)) {
      allowed.error = "allowed sender '" + host + "' is not a numeric IPv4 or IPv6 address";
      // One bad entry empties the list, so a partial one is never returned.
      allowed.hosts.clear();
      return allowed;
    }
    allowed.hosts.push_back(host);
  }
  return allowed;
}

}  // namespace didada
