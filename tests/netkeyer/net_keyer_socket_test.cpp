// A logger's requests through a real UDP socket into the station core; the keyer is stepped
// pass by pass and every unit it keys is timed, so a speed step shows where it acts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "netkeyer/net_keyer_session.hpp"
#include "netkeyer/udp_keyer_server.hpp"
#include "station/station_core.hpp"
#include "station/station_net_keyer.hpp"
#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"
#include "transmit/transmit_code_table.hpp"
#include "transmit/wpm.hpp"

namespace didada {
namespace {

using testing::W;

struct JournalView final : SilentView {
  void ShowJournalLine(const std::string& line) override { journal.push_back(line); }
  std::vector<std::string> journal;
};

// A loop of 12 000 passes a second: 983 passes a unit at 15 WPM.
constexpr std::int64_t kLoopRate = 12000;
constexpr int k15Wpm = 25;

class NetKeyerSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = UdpKeyerServer::Open({"127.0.0.1", 0});
    ASSERT_TRUE(opened.ok());
    server_ = std::move(*opened);
    client_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server_->Port());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
    core_.OnSecondGate(kLoopRate);
    core_.OnSpeedChange(k15Wpm);
  }
  void TearDown() override { close(client_); }

  // Sends a datagram and hands it to the session as the shell does when the socket is readable.
  void Request(const std::string& datagram) {
    ASSERT_EQ(send(client_, datagram.data(), datagram.size(), 0), static_cast<ssize_t>(datagram.size()));
    pollfd readable{server_->Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 2000), 1);
    server_->ReceiveAll([this](std::string_view bytes, const NetKeyerPeer& from) { session_.OnRequest(bytes, from); });
  }

  // Every reply that has arrived, waiting up to 2 s for the first when one is expected.
  std::vector<std::string> Replies(bool expectOne) {
    std::vector<std::string> replies;
    pollfd readable{client_, POLLIN, 0};
    while (poll(&readable, 1, replies.empty() && expectOne ? 2000 : 0) == 1) {
      char buffer[512];
      const ssize_t n = recv(client_, buffer, sizeof(buffer), 0);
      if (n < 0) break;
      replies.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return replies;
  }

  // Steps the worker's keyer until everything asked for has been keyed (or `units` units), the
  // session pumped at every unit as the shell does at the worker's wake. The units keyed, one
  // character each; a '|' before a unit whose length differs from the one before it.
  std::string Key(std::size_t units = 100000) {
    std::string timeline;
    std::int64_t pass = 0;
    std::int64_t unitStart = -1;
    std::int64_t lastLength = -1;
    char state = 0;
    std::size_t taken = 0;
    const auto close = [&] {
      if (unitStart < 0) return;
      const std::int64_t length = pass - unitStart;
      if (lastLength >= 0 && length != lastLength) timeline += '|';
      timeline += state;
      lastLength = length;
      unitStart = -1;
    };
    for (; pass < 100'000'000; ++pass) {
      const std::optional<bool> line = core_.keyer().OnPass(0);
      if (core_.keyer().UnitCounter() != 0 && !line) continue;  // no unit tick
      close();
      if (!line) {
        if (session_.Idle() && core_.UnitsLeftToKey() == 0) break;
        continue;
      }
      if (taken++ == units) break;
      state = *line ? '1' : '0';
      unitStart = pass;
      session_.Pump();
    }
    return timeline;
  }

  std::string JournalText(std::size_t i) const {
    const std::string& line = view_.journal.at(i);
    return line.substr(0, line.find("  "));
  }

  testing::TempFolder folder_;
  JournalView view_;
  StationCore core_{view_, folder_.path()};
  StationNetKeyer station_{core_};
  std::unique_ptr<UdpKeyerServer> server_;
  NetKeyerSession session_{station_,
                           [this](const NetKeyerPeer& to, std::string_view bytes) { server_->Send(to, bytes); }};
  int client_ = -1;
};

std::string P(std::string_view text) { return MakeKeyPattern(text); }

TEST_F(NetKeyerSocket, RequestsKeyTheirTimelines) {
  struct Case {
    const char* name;
    std::vector<std::string> datagrams;
    std::string timeline;
    int speedIndexAfter;
  };
  const std::string esc = "\x1b";
  const Case cases[] = {
      {"text", {"cq"}, P("CQ"), k15Wpm},
      {"two texts one after the other", {"e", "t"}, P("ET"), k15Wpm},
      // A step acts from the last unit of the sign before it, a gap, onwards.
      {"speed steps between signs", {"e+e-e"}, "100|0100|01000", k15Wpm},
      {"speed set before a text", {esc + "225", "e"}, "1000", SpeedIndexForWpm(25)},
      {"speed out of range is ignored", {esc + "261", "e"}, "1000", k15Wpm},
      {"extra gap", {"e~e"}, "1000001000", k15Wpm},
      {"prosign", {"*"}, "1011101011101000", k15Wpm},
      {"Cyrillic in UTF-8", {"тест"}, P(W("ТЕСТ")), k15Wpm},
      {"reset returns to the operator's speed", {esc + "240", esc + "0", "e"}, "1000", k15Wpm},
      // A tune of one second at 61 characters a minute: 12 units down, then one up.
      {"tune", {esc + "c1"}, "1111111111110", k15Wpm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_.OnSpeedChange(k15Wpm);
    for (const std::string& datagram : c.datagrams) Request(datagram);
    EXPECT_EQ(Key(), c.timeline);
    EXPECT_EQ(core_.speedIndex(), c.speedIndexAfter);
    EXPECT_EQ(Replies(false), std::vector<std::string>{});
  }
}

TEST_F(NetKeyerSocket, WhatALoggerKeysIsJournaledAsSentText) {
  Request("cq de ua3abc k");
  Request("   ");  // spaces key a gap and make no entry
  Request(
      "\x1b"
      "225");
  Request("73 тест");
  Key();
  ASSERT_EQ(view_.journal.size(), 2u);
  EXPECT_EQ(JournalText(0), "CQ DE UA3ABC K");
  EXPECT_EQ(JournalText(1), W("73 ТЕСТ"));
}

TEST_F(NetKeyerSocket, RepliesLeaveWhenTheirTextHasBeenKeyed) {
  Request("tu^");
  Key(3);
  EXPECT_EQ(Replies(false), std::vector<std::string>{});
  Key();
  EXPECT_EQ(Replies(true), std::vector<std::string>{"tu\r\n"});

  Request(
      "\x1b"
      "hqso 7");
  Request("e");
  Key();
  EXPECT_EQ(Replies(true), std::vector<std::string>{"hqso 7\r\n"});
  Request("e");  // the reply was for one text only
  Key();
  EXPECT_EQ(Replies(false), std::vector<std::string>{});
}

TEST_F(NetKeyerSocket, AbortStopsTheKeyAndAnswersAPendingReply) {
  Request("cq cq cq^");
  Request("test");
  EXPECT_EQ(Key(5), P("CQ").substr(0, 5));
  Request(
      "\x1b"
      "4");
  EXPECT_EQ(Key(), "0");  // key up at the next pass, nothing more keyed
  EXPECT_EQ(Replies(true), std::vector<std::string>{"break\r\n"});
  Request("e");  // keyed as usual afterwards, with no reply
  EXPECT_EQ(Key(), P("E"));
  EXPECT_EQ(Replies(false), std::vector<std::string>{});

  Request(
      "\x1b"
      "c10");
  EXPECT_EQ(Key(4), "1111");
  Request(
      "\x1b"
      "4");  // ends a tune
  EXPECT_EQ(Key(), "0");
}

TEST_F(NetKeyerSocket, LongRequestsAreCutAt256Bytes) {
  Request(std::string(300, 'e'));
  EXPECT_EQ(Key().size(), 256u * 4u);
}

}  // namespace
}  // namespace didada
