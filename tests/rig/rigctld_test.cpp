// Against the real rigctld with hamlib's dummy rig (model 1), started here on a free port.

#include <gtest/gtest.h>

#include "rig/rig_client.hpp"
#include "rig/rig_test_support.hpp"
#include "rig/rigctld_process.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using namespace std::chrono_literals;
using testing::QuickTiming;
using testing::SendAndRead;
using testing::U;
using testing::WaitForSnapshot;
using testing::WaitUntilListening;

// Each test gets a rigctld of its own on a free port. The options stay in the fixture so that a
// test can stop the process and start it again on the same port.
class RigctldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.port = testing::FreePort();
    // A failed Start skips the test, with its reason as the message; a process that starts but
    // does not listen fails it.
    const auto started = rigctld_.Start(options_);
    if (!started) GTEST_SKIP() << U(started.error().text);
    ASSERT_TRUE(WaitUntilListening(options_.port)) << "rigctld did not listen on 127.0.0.1:" << options_.port;
  }

  RigctldOptions options_;
  RigctldProcess rigctld_;
};

TEST_F(RigctldTest, FollowsTheRigLosesItAndReconnects) {
  RigClient client(RigAddress{"127.0.0.1", options_.port}, QuickTiming());
  auto ok = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; });
  ASSERT_EQ(ok->state, RigState::Ok) << U(ok->reason);
  EXPECT_EQ(ok->mode, "FM");  // the dummy rig's mode after start

  // A second program on the same rigctld, as loggers do.
  ASSERT_EQ(SendAndRead(options_.port, "F 7012345\n"), "RPRT 0\n");
  // The client sent nothing itself, so 7012345 Hz can only have come from reading the rig; as text
  // it is in MHz, 7.012345.
  auto tuned = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.frequencyHz == 7012345; });
  EXPECT_EQ(tuned->frequencyText, "7.012345");
  EXPECT_EQ(client.FrequencyForStamp(), "7.012345");
  ASSERT_EQ(SendAndRead(options_.port, "M CW 500\n"), "RPRT 0\n");
  EXPECT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.mode == "CW"; })->mode, "CW");

  // The client stays alive while its server goes, so the loss has to be noticed on a connection
  // that was working.
  rigctld_.Stop();
  auto lost = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Lost; });
  ASSERT_EQ(lost->state, RigState::Lost);
  EXPECT_NE(U(lost->reason).find("rigctld 127.0.0.1:" + options_.port), std::string::npos) << U(lost->reason);
  // After the loss the stamp is empty, so the last known 7.012345 is not passed off as current.
  EXPECT_EQ(client.FrequencyForStamp(), "");

  // The same options mean the same port, which is the only address the client knows; no new client
  // is made.
  ASSERT_TRUE(rigctld_.Start(options_));
  ASSERT_TRUE(WaitUntilListening(options_.port));
  ASSERT_EQ(SendAndRead(options_.port, "F 3525000\n"), "RPRT 0\n");
  auto back = WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Ok; });
  ASSERT_EQ(back->state, RigState::Ok) << U(back->reason);
  // The reason left by the loss must be cleared once the link is back.
  EXPECT_EQ(back->reason, "");
  // Trailing zeros are dropped: 3525000 Hz is 3.525000 MHz, shown as 3.525.
  EXPECT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.frequencyHz == 3525000; })->frequencyText,
            "3.525");
  EXPECT_EQ(client.FrequencyForStamp(), "3.525");
}

TEST_F(RigctldTest, ListensOnLoopbackOnly) {
  // With the process known to run, a Lost state below cannot be blamed on a dead server.
  EXPECT_TRUE(rigctld_.Running());
  // rigctld was told -T 127.0.0.1: the IPv6 loopback, like every other address, stays closed.
  RigClient client(RigAddress{"::1", options_.port}, QuickTiming());
  EXPECT_EQ(WaitForSnapshot(client, [](const RigSnapshot& s) { return s.state == RigState::Lost; })->state,
            RigState::Lost);
  rigctld_.Stop();
  EXPECT_FALSE(rigctld_.Running());
  EXPECT_FALSE(rigctld_.Pid());
}

}  // namespace
}  // namespace didada
