#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "netkeyer/net_keyer_address.hpp"
#include "netkeyer/net_keyer_peer.hpp"

namespace didada {

// The loggers' UDP socket: non-blocking, read when its descriptor is readable. A server on
// loopback takes every datagram (only this machine can send there); on another address it
// takes loopback senders and the allowed ones, and drops the rest unread by the station.
// Why the loggers' socket cannot be had: one line in UTF-8 naming the address and the reason
// (a busy port says so).
struct NetKeyerError {
  std::string text;
};

class UdpKeyerServer {
 public:
  using Opened = Result<std::unique_ptr<UdpKeyerServer>, NetKeyerError>;
  static Opened Open(const NetKeyerAddress& address, std::vector<std::string> allowedHosts = {});
  ~UdpKeyerServer();
  UdpKeyerServer(const UdpKeyerServer&) = delete;
  UdpKeyerServer& operator=(const UdpKeyerServer&) = delete;

  int Fd() const { return fd_; }
  // The bound port: the one asked for, or the system's choice for port 0 (tests).
  std::uint16_t Port() const { return port_; }

  // Every datagram waiting, in arrival order, from the senders taken; never blocks. A datagram
  // longer than kNetKeyerRequestBytes is cut there.
  void ReceiveAll(const std::function<void(std::string_view datagram, const NetKeyerPeer& from)>& handle);
  // A reply; a full socket buffer or a sender gone loses it, as UDP does.
  void Send(const NetKeyerPeer& to, std::string_view bytes);
  // Datagrams dropped because their sender is not allowed.
  std::uint64_t Dropped() const { return dropped_; }

 private:
  UdpKeyerServer(int fd, std::uint16_t port, bool loopback, std::vector<std::string> allowedHosts);
  bool Allowed(const NetKeyerPeer& from) const;

  int fd_;
  std::uint16_t port_;
  bool loopback_;
  std::vector<std::string> allowedHosts_;
  std::uint64_t dropped_ = 0;
};

}  // namespace didada
