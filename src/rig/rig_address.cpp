/*
 * Parses a rigctld address into host and port, and writes one back as text. ParseRigAddress splits
 * the input first, by brackets or by a single colon, and then checks the host before the port, so
 * an input with several mistakes reports the earliest check that fails. ParseRigAddressUtf8 only
 * converts its input and hands it on.
 */
#include "rig/rig_address.hpp"

#include <charconv>

#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kEmpty = "адрес rigctld пуст: нужно HOST[:PORT], например 127.0.0.1:4532"_w;
constexpr std::string_view kUnclosedBracket = "адрес IPv6 без закрывающей скобки ]: нужно [::1]:4532"_w;
constexpr std::string_view kAfterBracket = "после ] ожидается :PORT, например [::1]:4532"_w;
constexpr std::string_view kBareIpv6 = "адрес IPv6 пишется в скобках: [::1]:4532"_w;
constexpr std::string_view kNoHost = "в адресе rigctld нет имени или адреса компьютера"_w;
constexpr std::string_view kBadHost =
    "в имени компьютера недопустимый знак: можно латинские буквы, цифры и . - _ (в скобках IPv6 ещё : %)"_w;
constexpr std::string_view kBadPort = "порт rigctld должен быть числом от 1 до 65535"_w;

RigAddressResult Error(std::string_view text) { return RigError{std::string(text)}; }

bool ValidPort(std::string_view port) {
  // Five digits at most keep the value within unsigned. from_chars takes no sign or leading space
  // for an unsigned, and the end test refuses trailing characters as in "45x2"; leading zeros
  // pass.
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

// Host names and numeric addresses as getaddrinfo takes them; ":" and "%" (an IPv6 zone) only
// come from inside brackets, where the caller has already looked.
bool ValidHost(std::string_view host, bool bracketed) {
  // An empty host would pass this loop, so the caller tests for that first.
  for (char c : host) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const bool ipv6 = bracketed && (c == ':' || c == '%');
    if (!alnum && !ipv6 && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

RigAddressResult ParseRigAddress(std::string_view text) {
  if (text.empty()) return Error(kEmpty);
  std::string_view host;
  std::string_view port;
  bool hasPort = false;
  const bool bracketed = text.front() == '[';
  if (bracketed) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return Error(kUnclosedBracket);
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return Error(kAfterBracket);
      port = rest.substr(1);
      hasPort = true;
    }
  } else {
    const std::size_t colon = text.find(':');
    // Two colons without brackets leave the port's start ambiguous, as in "::1:4532", so the text
    // is refused rather than guessed at.
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
      return Error(kBareIpv6);
    }
    // Without a colon the position is npos, and substr then takes the whole text.
    host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = text.substr(colon + 1);
      hasPort = true;
    }
  }
  if (host.empty()) return Error(kNoHost);
  if (!ValidHost(host, bracketed)) return Error(kBadHost);
  RigAddress address;
  address.host = std::string(host);
  // "host" keeps the default port of RigAddress, while "host:" has an empty port and is an error.
  if (hasPort) {
    if (!ValidPort(port)) return Error(kBadPort);
    address.port = std::string(port);
  }
  return address;
}

std::string RigAddressText(const RigAddress& address) {
  // The stored host has no brackets, so they are put back where parsing needs them: "::1" and
  // "4532" give "[::1]:4532".
  if (address.host.find_first_of(":%") != std::string::npos) return "[" + address.host + "]:" + address.port;
  return address.host + ":" + address.port;
}

RigAddressResult ParseRigAddressUtf8(std::string_view text) {
  const auto converted = Utf8ToCp1251(text);
  // Text that cannot be converted is parsed as it stands; a non-ASCII byte fails the checks either
  // way.
  return ParseRigAddress(converted ? std::string_view(*converted) : text);
}

}  // namespace didada
