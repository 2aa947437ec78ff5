#pragma once

#include <cstring>
#include <string>
#include <sys/socket.h>

namespace didada {

// Where a datagram came from, and where its reply goes.
struct NetKeyerPeer {
  sockaddr_storage address{};
  socklen_t length = 0;

  bool operator==(const NetKeyerPeer& other) const {
    return length == other.length && std::memcmp(&address, &other.address, length) == 0;
  }
};

// "127.0.0.1:6789", "[::1]:6789": for messages.
std::string PeerText(const NetKeyerPeer& peer);

}  // namespace didada
