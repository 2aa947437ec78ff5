#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stop_token>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "rig/rig_client.hpp"

namespace didada::testing {

using namespace std::chrono_literals;

// Short times so that the failure paths run in a fraction of a second.
inline RigTiming QuickTiming() {
  RigTiming timing;
  timing.pollInterval = 50ms;
  timing.exchangeTimeout = 300ms;
  timing.firstBackOff = 50ms;
  timing.longestBackOff = 200ms;
  timing.freshness = 2500ms;
  return timing;
}

// Waits until `predicate` holds for the client's snapshot; returns the snapshot it held for,
// or the last one seen when `timeout` ran out (the caller's expectations then show what was).
template <typename Predicate>
std::shared_ptr<const RigSnapshot> WaitForSnapshot(const RigClient& client, Predicate predicate,
                                                   std::chrono::milliseconds timeout = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::shared_ptr<const RigSnapshot> snapshot = client.Snapshot();
  while (!predicate(*snapshot) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    snapshot = client.Snapshot();
  }
  return snapshot;
}

// A TCP port on 127.0.0.1 that nothing listens on at this moment.
inline std::string FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return std::to_string(ntohs(address.sin_port));
}

// A blocking connection to 127.0.0.1:port, or -1 when nothing accepts there.
inline int ConnectLoopback(const std::string& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// Sends `text` on a fresh connection and returns what came back up to and including the first
// line starting "RPRT", within two seconds.
inline std::string SendAndRead(const std::string& port, const std::string& text) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return "(no connection)";
  ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (reply.find("RPRT") == std::string::npos || reply.back() != '\n') {
    pollfd wait{fd, POLLIN, 0};
    if (std::chrono::steady_clock::now() >= deadline || ::poll(&wait, 1, 100) < 0) break;
    if (wait.revents == 0) continue;
    char chunk[256];
    const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
    if (count <= 0) break;
    reply.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return reply;
}

// Waits until something accepts connections on 127.0.0.1:port.
inline bool WaitUntilListening(const std::string& port, std::chrono::milliseconds timeout = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A stand-in for rigctld on 127.0.0.1: accepts one connection at a time and hands it to
// `serve` (which owns the descriptor until it returns) on the server's own thread.
class FakeRigServer {
 public:
  using Serve = std::function<void(int fd, const std::stop_token& stop)>;

  // Listens on 127.0.0.1, or on ::1 with `ipv6`; Listening() is false when that cannot be.
  explicit FakeRigServer(Serve serve, bool ipv6 = false) : serve_(std::move(serve)), ipv6_(ipv6) {
    listen_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in6 address{};
    socklen_t length = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ipv6) {
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_loopback;
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    auto* any = reinterpret_cast<sockaddr*>(&address);
    listening_ =
        ::bind(listen_, any, length) == 0 && ::listen(listen_, 4) == 0 && ::getsockname(listen_, any, &length) == 0;
    port_ = std::to_string(ntohs(ipv6 ? address.sin6_port : reinterpret_cast<sockaddr_in*>(&address)->sin_port));
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  ~FakeRigServer() {
    thread_.request_stop();
    thread_.join();
    ::close(listen_);
  }

  RigAddress Address() const { return {ipv6_ ? "::1" : "127.0.0.1", port_}; }
  bool Listening() const { return listening_; }
  int Connections() const { return connections_.load(); }
  // Commands read by every fake server of this process so far: a test that compares two counts
  // sees what its one server read in between.
  static int CommandsRead() { return commandsRead_.load(); }

  // Reads one command line ("+\get_freq\n" → "get_freq"), or nothing when the peer closed or
  // `stop` was requested.
  static std::optional<std::string> ReadCommand(int fd, const std::stop_token& stop) {
    std::string line;
    while (!stop.stop_requested()) {
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, 20) <= 0) continue;
      char byte = 0;
      if (::recv(fd, &byte, 1, 0) <= 0) return std::nullopt;
      if (byte == '\n') {
        commandsRead_.fetch_add(1);
        return line.starts_with("+\\") ? line.substr(2) : line;
      }
      line += byte;
    }
    return std::nullopt;
  }
  static void Send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

 private:
  void Run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      pollfd wait{listen_, POLLIN, 0};
      if (::poll(&wait, 1, 20) <= 0) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      connections_.fetch_add(1);
      serve_(fd, stop);
      ::close(fd);
    }
  }

  Serve serve_;
  bool ipv6_;
  bool listening_ = false;
  int listen_ = -1;
  std::string port_;
  std::atomic<int> connections_{0};
  static inline std::atomic<int> commandsRead_{0};
  std::jthread thread_;
};

}  // namespace didada::testing
