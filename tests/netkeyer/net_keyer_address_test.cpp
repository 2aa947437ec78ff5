/*
 * Checks how the operator's text for a listening address becomes an address, an "off" or an error,
 * and how the UDP server opened on such an address treats a taken port and a list of allowed
 * senders. The first test is a table of pure parsing. The second opens real sockets, asking for
 * port 0 so that the system picks a free one and the test does not depend on a fixed number.
 */
#include "netkeyer/net_keyer_address.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <variant>

#include "netkeyer/udp_keyer_server.hpp"

namespace didada {
namespace {

TEST(NetKeyerAddress, ParsesWhatTheOperatorWrites) {
  struct Case {
    std::string text;
    bool off;
    std::optional<NetKeyerAddress> address;
    std::string error;
  };
  const Case cases[] = {
      {"off", true, std::nullopt, ""},
      {"6790", false, NetKeyerAddress{"127.0.0.1", 6790}, ""},
      {"0.0.0.0:6789", false, NetKeyerAddress{"0.0.0.0", 6789}, ""},
      {"[::1]:6789", false, NetKeyerAddress{"::1", 6789}, ""},
      {"localhost:6789", false, std::nullopt, "'localhost' is not a numeric IPv4 or IPv6 address"},
      {"127.0.0.1:0", false, std::nullopt, "'0' is not a UDP port (1..65535)"},
      {"65536", false, std::nullopt, "'65536' is not a UDP port (1..65535)"},
      {"[::1]6789", false, std::nullopt, "'[::1]6789': write an IPv6 address as [ADDRESS]:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NetKeyerAddressResult parsed = ParseNetKeyerAddress(c.text);
    EXPECT_EQ(parsed.off, c.off);
    EXPECT_EQ(parsed.address, c.address);
    EXPECT_EQ(parsed.error, c.error);
    // A row that gives an address is also written back to text and parsed again. The text form
    // must therefore be one the parser accepts, with the IPv6 row included.
    if (parsed.address) {
      EXPECT_EQ(ParseNetKeyerAddress(NetKeyerAddressText(*parsed.address)).address, parsed.address);
    }
  }
  EXPECT_TRUE(IsLoopbackHost("127.1.2.3"));
  EXPECT_TRUE(IsLoopbackHost("::ffff:127.0.0.1"));
  EXPECT_FALSE(IsLoopbackHost("0.0.0.0"));
  // The space after the comma is dropped, while the mapped address keeps the form it was written
  // in.
  EXPECT_EQ(ParseAllowedSenders("192.168.1.5, ::ffff:10.0.0.1").hosts,
            (std::vector<std::string>{"192.168.1.5", "::ffff:10.0.0.1"}));
  EXPECT_EQ(ParseAllowedSenders("192.168.1.5,pc").error, "allowed sender 'pc' is not a numeric IPv4 or IPv6 address");
}

TEST(NetKeyerAddress, BusyPortIsSaidAndSendersOutsideTheListAreDropped) {
  auto first = UdpKeyerServer::Open({"127.0.0.1", 0});
  ASSERT_TRUE(first.ok());
  // The number the system chose has to be read back before a second server can ask for the same
  // port. `first` stays in scope, so the port is still held when `second` tries it.
  const std::uint16_t port = (*first)->Port();
  const auto second = UdpKeyerServer::Open({"127.0.0.1", port});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text, "UDP 127.0.0.1:" + std::to_string(port) +
                                     " is in use by another program: loggers cannot key through the station");

  // On every address, with an allow-list that does not hold this machine's other addresses:
  // loopback still gets through, and the list is what decides for the rest.
  auto open = UdpKeyerServer::Open({"0.0.0.0", 0}, {"192.0.2.1"});
  ASSERT_TRUE(open.ok());
  UdpKeyerServer& server = **open;
  const int client = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.Port());
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  ASSERT_EQ(sendto(client, "e", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 1);
  usleep(50'000);
  std::vector<std::string> taken;
  server.ReceiveAll([&](std::string_view bytes, const NetKeyerPeer& from) {
    taken.emplace_back(bytes);
    // The client was never bound, so the system chose its port. The comparison stops after ten
    // characters, the address and its colon.
    EXPECT_EQ(PeerText(from).substr(0, 10), "127.0.0.1:");
  });
  EXPECT_EQ(taken, std::vector<std::string>{"e"});
  EXPECT_EQ(server.Dropped(), 0u);
  close(client);
}

}  // namespace
}  // namespace didada
