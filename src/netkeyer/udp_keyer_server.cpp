/*
 * Opens a UDP socket for loggers, hands datagrams from accepted senders to a callback and sends
 * replies back. Open does everything that can fail before it creates the object, which then owns
 * the descriptor until its destructor closes it. Senders are compared with the allow-list as text,
 * so both sides must be spelled alike: Open rewrites the list through CanonicalHost, and Allowed
 * spells each sender through HostText. A change to one spelling needs the same change in the
 * other.
 */
#include "netkeyer/udp_keyer_server.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "netkeyer/net_keyer_request.hpp"

namespace didada {
namespace {

// The numeric host of a peer, IPv4-mapped IPv6 written as IPv4 so it matches the allow-list.
std::string HostText(const NetKeyerPeer& peer) {
  // Large enough for either family. It starts zeroed, so an address of another family gives an
  // empty string.
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (peer.address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer.address);
    inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size());
  } else if (peer.address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer.address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text.data(), text.size());
    } else {
      inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size());
    }
  }
  return text.data();
}

// Ports are stored in network byte order, hence ntohs. Any family but AF_INET is read as IPv6.
std::uint16_t PeerPort(const NetKeyerPeer& peer) {
  if (peer.address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer.address)->sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer.address)->sin6_port);
}

// The same host written the way HostText writes it.
std::string CanonicalHost(const std::string& host) {
  // Parsing and printing again removes differences in spelling: "0:0:0:0:0:0:0:1" becomes "::1".
  // The buffer has the size of an IPv6 address and so holds an IPv4 one too.
  std::array<unsigned char, sizeof(in6_addr)> bytes{};
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (inet_pton(AF_INET, host.c_str(), bytes.data()) == 1) {
    inet_ntop(AF_INET, bytes.data(), text.data(), text.size());
  } else if (inet_pton(AF_INET6, host.c_str(), bytes.data()) == 1) {
    const auto* v6 = reinterpret_cast<const in6_addr*>(bytes.data());
    if (IN6_IS_ADDR_V4MAPPED(v6)) {
      inet_ntop(AF_INET, &v6->s6_addr[12], text.data(), text.size());
    } else {
      inet_ntop(AF_INET6, bytes.data(), text.data(), text.size());
    }
  } else {
    // Text that is no numeric address is kept as it is.
    return host;
  }
  return text.data();
}

}  // namespace

std::string PeerText(const NetKeyerPeer& peer) {
  const std::string host = HostText(peer);
  // Only an IPv6 text contains a colon; without brackets its port would read as one more group of
  // the address.
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return shown + ":" + std::to_string(PeerPort(peer));
}

UdpKeyerServer::Opened UdpKeyerServer::Open(const NetKeyerAddress& address, std::vector<std::string> allowedHosts) {
  const std::string where = "UDP " + NetKeyerAddressText(address);
  sockaddr_storage bound{};
  socklen_t length = 0;
  // Two views of one zeroed buffer. The parse that succeeds sets family, port and length, and
  // socket and bind below rely on these.
  auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
  if (inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(address.port);
    length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(address.port);
    length = sizeof(sockaddr_in6);
  } else {
    return NetKeyerError{where + ": not a numeric address"};
  }
  // Non-blocking mode is what lets ReceiveAll read until nothing is left and then return.
  // Close-on-exec keeps the descriptor out of programs the process starts.
  const int fd = socket(bound.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return NetKeyerError{where + ": " + std::strerror(errno)};
  if (bind(fd, reinterpret_cast<const sockaddr*>(&bound), length) != 0) {
    // Saved first, because close may overwrite errno. From here on a failure has to close the
    // descriptor itself, as no object owns it yet.
    const int error = errno;
    close(fd);
    if (error == EADDRINUSE) {
      return NetKeyerError{where + " is in use by another program: loggers cannot key through the station"};
    }
    return NetKeyerError{where + ": " + std::strerror(error)};
  }
  sockaddr_storage actual{};
  socklen_t actualLength = sizeof(actual);
  // Read back after bind, since for port 0 the system picks the number only then.
  getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &actualLength);
  const std::uint16_t port = bound.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&actual)->sin_port)
                                                        : ntohs(reinterpret_cast<sockaddr_in6*>(&actual)->sin6_port);
  // Done once here, so that Allowed can compare plain strings for every datagram.
  for (std::string& host : allowedHosts) host = CanonicalHost(host);
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<UdpKeyerServer>(
      new UdpKeyerServer(fd, port, IsLoopbackHost(address.host), std::move(allowedHosts)));
}

UdpKeyerServer::UdpKeyerServer(int fd, std::uint16_t port, bool loopback, std::vector<std::string> allowedHosts)
    : fd_(fd), port_(port), loopback_(loopback), allowedHosts_(std::move(allowedHosts)) {}

UdpKeyerServer::~UdpKeyerServer() { close(fd_); }

bool UdpKeyerServer::Allowed(const NetKeyerPeer& from) const {
  if (loopback_) return true;
  // Only the host counts; a logger may send from whichever port it likes.
  const std::string host = HostText(from);
  if (IsLoopbackHost(host)) return true;
  return std::find(allowedHosts_.begin(), allowedHosts_.end(), host) != allowedHosts_.end();
}

// One buffer serves all datagrams, so the view given to the handler is valid only during that
// call; a handler that needs the bytes later must copy them.
void UdpKeyerServer::ReceiveAll(const std::function<void(std::string_view, const NetKeyerPeer&)>& handle) {
  std::array<char, kNetKeyerRequestBytes> buffer{};
  for (;;) {
    NetKeyerPeer from;
    // recvfrom reads this as the room available and overwrites it with the actual size, so it must
    // be set anew for each datagram.
    from.length = sizeof(from.address);
    const ssize_t received =
        recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from.address), &from.length);
    if (received < 0) {
      // A signal interrupted the call before anything was read, so the same read is tried again.
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more waiting
    }
    if (!Allowed(from)) {
      // The datagram has already left the socket, so it is gone for good and only the count
      // remembers it.
      ++dropped_;
      continue;
    }
    // An empty datagram is valid in UDP: received is 0 and the handler gets an empty view, which
    // ParseNetKeyerRequest answers with no commands.
    handle(std::string_view(buffer.data(), static_cast<std::size_t>(received)), from);
  }
}

void UdpKeyerServer::Send(const NetKeyerPeer& to, std::string_view bytes) {
  // MSG_DONTWAIT keeps a full buffer from stalling the caller. The result is discarded on purpose,
  // as a lost reply is not sent again.
  static_cast<void>(sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&to.address), to.length));
}

}  // namespace didada
