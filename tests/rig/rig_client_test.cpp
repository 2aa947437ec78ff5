/*
 * Runs RigClient against fake rigs on loopback and checks what its snapshots and its frequency for
 * the stamp show. The client works on its own thread, so the tests wait with WaitForSnapshot
 * before they check fields. The fake rigs answer whole, in pieces, wrongly or not at all, which
 * covers good reads, losses, recovery, reads on request and shutdown during a wait. Values that a
 * server callback shares with its test are atomic, because the callback runs on the server's
 * thread, and they are declared before the server so that they outlive it.
 */
#include "rig/rig_client.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "rig/rig_test_support.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using namespace std::chrono_literals;
using testing::FakeRigServer;
using testing::QuickTiming;
using testing::U;
using testing::WaitForSnapshot;

// A well-behaved rig at `hz` in CW whose replies arrive cut into pieces: mid-line, mid-word and
// inside the "RPRT" line, with pauses between them.
void ServeSplit(int fd, const std::stop_token& stop, const std::atomic<long long>& hz) {
  while (auto command = FakeRigServer::ReadCommand(fd, stop)) {
    // A bar marks a cut and is not sent itself. The get_freq text goes out in four pieces: up to
    // "Freq", up to "RP", then "RT 0", and last the lone line end that completes the reply.
    const std::string reply = *command == "get_freq"
                                  ? "get_freq:\nFreq|uency: " + std::to_string(hz.load()) + "\nRP|RT 0|\n"
                                  : "get_mode:\nMode: C|W\nPassband: 500\n|RPRT 0\n";
    std::size_t start = 0;
    // After the last bar, find returns npos and the cut moves to the end of the text, so the tail
    // is sent too. That leaves start at size() + 1, which ends the loop.
    for (std::size_t cut = reply.find('|'); start < reply.size(); cut = reply.find('|', start)) {
      if (cut == std::string::npos) cut = reply.size();
      FakeRigServer::Send(fd, reply.substr(start, cut - start));
      start = cut + 1;
      std::this_thread::sleep_for(2ms);
    }
  }
}

struct FailureCase {
  const char* name;
  FakeRigServer::Serve serve;
  const char* reasonFragment;  // UTF-8
  bool reconnects;             // the connection is out of step and is opened anew
};

// The loops end when ReadCommand returns nothing, on a closed connection or a stop request, and
// only then can the server accept the next connection. RigNotAvailable is a well-formed refusal,
// so its connection stays in use; after the other failures the client cannot tell where the next
// reply would begin, or has no connection left.
const FailureCase kFailureCases[] = {
    {"RigNotAvailable",
     [](int fd, const std::stop_token& stop) {
       while (auto command = FakeRigServer::ReadCommand(fd, stop)) FakeRigServer::Send(fd, *command + ":\nRPRT -11\n");
     },
     "RPRT -11, функция недоступна", false},
    {"Garbage",
     [](int fd, const std::stop_token& stop) {
       while (FakeRigServer::ReadCommand(fd, stop)) FakeRigServer::Send(fd, "220 welcome to my mail server\n");
     },
     "непонятный ответ", true},
    {"NoFrequencyField",
     [](int fd, const std::stop_token& stop) {
       while (auto command = FakeRigServer::ReadCommand(fd, stop)) FakeRigServer::Send(fd, *command + ":\nRPRT 0\n");
     },
     "непонятный ответ", true},
    {"Silent",
     [](int fd, const std::stop_token& stop) {
       // Commands are read but never answered, so only the client's 300 ms exchange timeout can
       // end the wait.
       while (FakeRigServer::ReadCommand(fd, stop)) {
       }
     },
     "rigctld не отвечает", true},
    {"ClosesAfterCommand", [](int fd, const std::stop_token& stop) { FakeRigServer::ReadCommand(fd, stop); },
     "rigctld закрыл соединение", true},
};

class RigClientFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RigClientFailureTest, IsShownAsLostAndNothingIsStamped) {
  FakeRigServer server(GetParam().serve);
  RigClient client(server.Address(), QuickTiming());
  const auto lost = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Lost; });
  // WaitForSnapshot also returns when its time runs out, so the state has to be checked again
  // here.
  EXPECT_EQ(lost->state, RigState::Lost);
  EXPECT_NE(U(lost->reason).find(GetParam().reasonFragment), std::string::npos) << U(lost->reason);
  EXPECT_NE(U(lost->reason).find(server.Address().port), std::string::npos) << U(lost->reason);
  EXPECT_EQ(client.FrequencyForStamp(), "");
  // Retried, not given up; the state is published once, not at every attempt. A failed
  // attempt publishes before the client backs off, so once the server has seen two more
  // attempts the first of them has had its say.
  const std::uint64_t sequence = lost->sequence;
  // A client that reconnects shows its attempts as new connections; one that keeps its connection
  // shows them only as commands read. The command count covers the whole process, so only its
  // growth since the first reading means anything.
  const auto attempts = [&server] {
    return GetParam().reconnects ? server.Connections() : FakeRigServer::CommandsRead();
  };
  const int before = attempts();
  // Back-off is capped at 200 ms and a silent exchange ends after 300 ms, so two more attempts fit
  // well within this limit unless the client has given up.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (attempts() < before + 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_GE(attempts(), before + 2);
  EXPECT_EQ(client.Snapshot()->sequence, sequence);
}

INSTANTIATE_TEST_SUITE_P(Table, RigClientFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RigClient, ReadsARigWhoseRepliesComeInPieces) {
  std::atomic<long long> hz{7012345};
  FakeRigServer server([&hz](int fd, const std::stop_token& stop) { ServeSplit(fd, stop, hz); });
  // Nothing here is meant to time out: a machine busy with other tests may stall a reply's
  // pieces for longer than the quick timeout, which would reconnect.
  RigTiming timing = QuickTiming();
  timing.exchangeTimeout = 3000ms;
  RigClient client(server.Address(), timing);
  // This has to be read before the first good reply replaces the snapshot. ServeSplit pauses three
  // times for 2 ms before the line end that completes a get_freq reply.
  EXPECT_EQ(U(client.Snapshot()->reason), "соединение с rigctld 127.0.0.1:" + server.Address().port);
  const auto ok = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; });
  ASSERT_EQ(ok->state, RigState::Ok) << U(ok->reason);
  EXPECT_EQ(ok->frequencyHz, 7012345);
  EXPECT_EQ(ok->frequencyText, "7.012345");
  EXPECT_EQ(ok->mode, "CW");
  EXPECT_EQ(ok->reason, "");
  EXPECT_EQ(client.FrequencyForStamp(), "7.012345");
  hz = 14000000;
  const auto moved = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.frequencyHz == 14000000; });
  // Trailing zeros go, and the decimal point with them: 14000000 Hz reads "14", not "14.000000".
  EXPECT_EQ(moved->frequencyText, "14");
  EXPECT_EQ(server.Connections(), 1) << "one persistent connection";
}

TEST(RigClient, RequestReadReadsAtOnceBetweenPolls) {
  std::atomic<long long> hz{3525000};
  FakeRigServer server([&hz](int fd, const std::stop_token& stop) { ServeSplit(fd, stop, hz); });
  RigTiming timing = QuickTiming();
  // The next poll is due long after WaitForSnapshot's five seconds are over, so a changed
  // frequency can show up in time only through RequestRead.
  timing.pollInterval = 60s;
  timing.freshness = 120s;
  RigClient client(server.Address(), timing);
  ASSERT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; })->frequencyText,
            "3.525");
  // The new value is stored before the request. The other way round, the requested read could
  // still fetch 3525000, and the next poll would be a minute away.
  hz = 3560000;
  client.RequestRead();
  EXPECT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.frequencyHz == 3560000; })->frequencyText,
            "3.56");
}

TEST(RigClient, ARigThatFallsSilentIsNeverStampedStale) {
  std::atomic<bool> silent{false};
  FakeRigServer server([&silent](int fd, const std::stop_token& stop) {
    while (auto command = FakeRigServer::ReadCommand(fd, stop)) {
      // The command is swallowed while the connection stays open, so the client sees no close and
      // must notice the silence by its timeout.
      if (silent) continue;
      FakeRigServer::Send(fd, *command == "get_freq" ? "get_freq:\nFrequency: 10116000\nRPRT 0\n"
                                                     : "get_mode:\nMode: CW\nPassband: 500\nRPRT 0\n");
    }
  });
  RigClient client(server.Address(), QuickTiming());
  ASSERT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; })->state, RigState::Ok);
  EXPECT_EQ(client.FrequencyForStamp(), "10.116");
  silent = true;
  const auto lost = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Lost; });
  EXPECT_EQ(lost->state, RigState::Lost);
  // The loss shows after roughly the 300 ms exchange timeout, well inside the 2500 ms freshness,
  // so it is normally the Lost state and not the age of the read that empties the stamp.
  EXPECT_EQ(client.FrequencyForStamp(), "");
  // What was last known stays in the snapshot for the view, marked lost.
  EXPECT_EQ(lost->frequencyText, "10.116");
  silent = false;
  // The client comes back on a new connection. The server serves one at a time, so the old
  // callback must first see the close and return.
  EXPECT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; })->state, RigState::Ok);
  EXPECT_EQ(client.FrequencyForStamp(), "10.116");
}

TEST(RigClient, NothingListeningIsRefusedAndAnUnknownHostSaysSo) {
  RigClient refused(RigAddress{"127.0.0.1", testing::FreePort()}, QuickTiming());
  // The .invalid domain is reserved for names that do not exist, so the lookup is meant to fail on
  // every machine.
  RigClient unknown(RigAddress{"no-such-host.invalid", "4532"}, QuickTiming());
  const auto r = WaitForSnapshot(refused, [](const RigSnapshot& s) { return s.state == RigState::Lost; });
  EXPECT_NE(U(r->reason).find("соединение отклонено"), std::string::npos) << U(r->reason);
  const auto u = WaitForSnapshot(unknown, [](const RigSnapshot& s) { return s.state == RigState::Lost; });
  EXPECT_NE(U(u->reason).find("неизвестное имя компьютера"), std::string::npos) << U(u->reason);
}

TEST(RigClient, ReadsARigOverIpv6) {
  std::atomic<long long> hz{21030000};
  FakeRigServer server([&hz](int fd, const std::stop_token& stop) { ServeSplit(fd, stop, hz); }, true);
  // Checked before a client is made, so a machine without IPv6 skips the test instead of waiting
  // for a read that cannot come.
  if (!server.Listening()) GTEST_SKIP() << "this machine has no IPv6 loopback";
  RigClient client(server.Address(), QuickTiming());
  const auto ok = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; });
  EXPECT_EQ(ok->frequencyText, "21.03") << U(ok->reason);
}

TEST(RigClient, StopsAtOnceWhileWaitingForAnAnswer) {
  FakeRigServer server([](int fd, const std::stop_token& stop) {
    while (FakeRigServer::ReadCommand(fd, stop)) {
    }
  });
  RigTiming timing = QuickTiming();
  // With a ten-minute timeout, a destructor that waited for the exchange to finish would far
  // overrun the five seconds allowed below.
  timing.exchangeTimeout = 600s;
  auto client = std::make_unique<RigClient>(server.Address(), timing);
  while (server.Connections() == 0) std::this_thread::sleep_for(5ms);
  // A connection alone does not mean that a command is out; the pause gives the client time to
  // send one and start waiting for the answer.
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  client.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(RigClient, SnapshotsAreReadSafelyWhileTheRigThreadPublishes) {
  std::atomic<long long> hz{7000000};
  FakeRigServer server([&hz](int fd, const std::stop_token& stop) {
    while (auto command = FakeRigServer::ReadCommand(fd, stop)) {
      // Each get_freq reply carries a frequency one hertz higher, so successive reads differ.
      FakeRigServer::Send(fd, *command == "get_freq" ? "get_freq:\nFrequency: " + std::to_string(hz++) + "\nRPRT 0\n"
                                                     : std::string("get_mode:\nMode: CW\nPassband: 500\nRPRT 0\n"));
    }
  });
  RigTiming timing = QuickTiming();
  timing.pollInterval = 0ms;  // a new snapshot after every reply
  RigClient client(server.Address(), timing);
  // Readers on two threads while the rig thread publishes as fast as the fake rig answers;
  // the thread sanitizer build shows any unordered access.
  const auto read = [&client] {
    std::uint64_t seen = 0;
    const auto end = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < end) {
      const std::uint64_t sequence = client.Snapshot()->sequence;
      // A reader may meet the same snapshot many times, so an equal sequence is fine; a smaller
      // one would mean that an older snapshot came back after a newer one.
      EXPECT_GE(sequence, seen);
      seen = sequence;
    }
  };
  std::jthread other(read);
  read();
  other.join();
  // Without this the test could pass with nothing published while the readers ran, and would then
  // prove nothing about sharing.
  EXPECT_GT(client.Snapshot()->sequence, 1u);
}

TEST(RigClient, WithoutAnAddressNothingRuns) {
  RigClient client(std::nullopt);
  EXPECT_FALSE(client.Configured());
  EXPECT_EQ(client.Snapshot()->state, RigState::NotConfigured);
  // A request must be harmless even when there is no rig to ask.
  client.RequestRead();
  EXPECT_EQ(client.FrequencyForStamp(), "");
}

}  // namespace
}  // namespace didada
