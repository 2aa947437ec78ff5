/*
 * Checks how a rigctld reply is parsed and how the state of the rig becomes text for the user. The
 * parser gets a buffer that may hold part of a reply or more than one, so it returns a status and,
 * for a complete reply, the length it used. The remaining tests hand fixed values to the functions
 * for loss reasons, stamps, status lines and rigctld options, and try to start a program that does
 * not exist. No test here needs a rig or a network.
 */
#include "rig/rig_reply.hpp"

#include <gtest/gtest.h>
#include <string>

#include "rig/rig_reason.hpp"
#include "rig/rig_snapshot.hpp"
#include "rig/rig_status_text.hpp"
#include "rig/rigctld_process.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;

struct ReplyCase {
  const char* name;
  // A std::string and not a char pointer, because the ControlBytes row holds a zero byte in the
  // middle; its explicit length of 31 keeps the text after that byte.
  std::string buffer;
  const char* command;
  RigReplyStatus status;
  int result;
  long long hz;      // -1: no frequency
  std::size_t rest;  // bytes after the reply, left for the next one
};

// A reply cut short is Incomplete and can still be finished by more bytes, while Garbage cannot.
// Text beyond kRigReplyLimit counts as Garbage even without a line end, so a peer that never ends
// its line is not waited for without limit. A negative RPRT is a Complete reply that carries an
// error, with or without the header line.
const ReplyCase kReplyCases[] = {
    {"Frequency", "get_freq:\nFrequency: 7012345\nRPRT 0\n", "get_freq", RigReplyStatus::Complete, 0, 7012345, 0},
    {"Fraction", "get_freq:\nFrequency: 14074000.000000\nRPRT 0\n", "get_freq", RigReplyStatus::Complete, 0, 14074000,
     0},
    {"CrLf", "get_freq:\r\nFrequency: 3525000\r\nRPRT 0\r\n", "get_freq", RigReplyStatus::Complete, 0, 3525000, 0},
    {"NextReplyLeftInBuffer", "get_freq:\nFrequency: 7000000\nRPRT 0\nget_mode:\n", "get_freq",
     RigReplyStatus::Complete, 0, 7000000, 10},
    {"RigError", "get_freq:\nRPRT -11\n", "get_freq", RigReplyStatus::Complete, -11, -1, 0},
    {"ErrorWithoutHeader", "RPRT -5\n", "get_freq", RigReplyStatus::Complete, -5, -1, 0},
    {"HeaderEchoesArguments", "set_freq: 7012345\nRPRT 0\n", "set_freq 7012345", RigReplyStatus::Complete, 0, -1, 0},
    {"NotAFrequency", "get_freq:\nFrequency: lots\nRPRT 0\n", "get_freq", RigReplyStatus::Complete, 0, -1, 0},
    {"ZeroHz", "get_freq:\nFrequency: 0\nRPRT 0\n", "get_freq", RigReplyStatus::Complete, 0, -1, 0},
    {"NegativeHz", "get_freq:\nFrequency: -7000\nRPRT 0\n", "get_freq", RigReplyStatus::Complete, 0, -1, 0},
    {"Empty", "", "get_freq", RigReplyStatus::Incomplete, 0, -1, 0},
    {"SplitInHeader", "get_fr", "get_freq", RigReplyStatus::Incomplete, 0, -1, 0},
    {"SplitInValue", "get_freq:\nFrequency: 70", "get_freq", RigReplyStatus::Incomplete, 0, -1, 0},
    {"SplitInResult", "get_freq:\nFrequency: 7012345\nRPRT -", "get_freq", RigReplyStatus::Incomplete, 0, -1, 0},
    {"ResultWithoutLineEnd", "get_freq:\nFrequency: 7012345\nRPRT 0", "get_freq", RigReplyStatus::Incomplete, 0, -1, 0},
    {"OtherCommandsReply", "get_mode:\nMode: CW\nRPRT 0\n", "get_freq", RigReplyStatus::Garbage, 0, -1, 0},
    {"NotTheProtocol", "hello there\n", "get_freq", RigReplyStatus::Garbage, 0, -1, 0},
    {"HttpServer", "HTTP/1.1 400 Bad Request\r\n", "get_freq", RigReplyStatus::Garbage, 0, -1, 0},
    {"BadResult", "get_freq:\nRPRT zero\n", "get_freq", RigReplyStatus::Garbage, 0, -1, 0},
    {"PositiveResult", "get_freq:\nRPRT 3\n", "get_freq", RigReplyStatus::Garbage, 0, -1, 0},
    {"ControlBytes", std::string("get_freq:\nFrequency: 7\0\nRPRT 0\n", 31), "get_freq", RigReplyStatus::Garbage, 0, -1,
     0},
    {"EndlessLine", std::string(kRigReplyLimit + 1, 'x'), "get_freq", RigReplyStatus::Garbage, 0, -1, 0},
    {"EndlessFields", "get_freq:\n" + std::string(kRigReplyLimit, 'x') + ": 1\nRPRT 0\n", "get_freq",
     RigReplyStatus::Garbage, 0, -1, 0},
};

class RigReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RigReplyTest, Reads) {
  const ReplyCase& c = GetParam();
  const RigReply reply = ParseRigReply(c.buffer, c.command);
  EXPECT_EQ(reply.status, c.status);
  // Result, length and frequency are compared only for a complete reply; in the other rows those
  // columns are fillers.
  if (c.status != RigReplyStatus::Complete) return;
  EXPECT_EQ(reply.result, c.result);
  // In NextReplyLeftInBuffer the buffer has 46 bytes and the 10 of "get_mode:\n" belong to the
  // next reply, so the length must be 36.
  EXPECT_EQ(reply.length, c.buffer.size() - c.rest);
  const std::optional<std::int64_t> hz = RigReplyFrequencyHz(reply);
  // Complete does not promise a frequency: "lots", 0 and -7000 all come with RPRT 0 and still must
  // give none.
  if (c.hz < 0) {
    EXPECT_FALSE(hz);
  } else {
    EXPECT_EQ(hz, c.hz);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RigReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RigReply, EverySplitOfAReplyIsIncompleteUntilItsLastByte) {
  const std::string whole = "get_mode:\nMode: CW\nPassband: 500\nRPRT 0\n";
  // The text has 40 bytes, so the cuts run from the empty buffer to 39 bytes, where only the final
  // line end is missing.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_EQ(ParseRigReply(whole.substr(0, cut), "get_mode").status, RigReplyStatus::Incomplete) << cut;
  }
  const RigReply reply = ParseRigReply(whole, "get_mode");
  ASSERT_EQ(reply.status, RigReplyStatus::Complete);
  EXPECT_EQ(RigReplyField(reply, "Mode"), "CW");
  EXPECT_EQ(RigReplyField(reply, "Passband"), "500");
  EXPECT_FALSE(RigReplyField(reply, "Frequency"));
}

TEST(RigReason, SaysWhatWentWrongAndWhere) {
  const RigAddress address{"::1", "4532"};
  // The host is held without brackets; the message must put them back so that the port stays
  // distinct.
  EXPECT_EQ(U(RigLostReason(address, {RigFailure::Refused, 111, {}})),
            "нет связи с rigctld [::1]:4532: соединение отклонено (запущен ли rigctld?)");
  EXPECT_EQ(U(RigLostReason(RigAddress{}, {RigFailure::RigError, -5, {}})),
            "трансивер не дал частоту через rigctld 127.0.0.1:4532: RPRT -5, трансивер не отвечает (включен ли "
            "он, верны ли порт и скорость?)");
  EXPECT_EQ(U(RigErrorMeaning(-99)), "ошибка hamlib");
  // Only the opening words are compared, which keeps the test independent of the wording that
  // follows them.
  EXPECT_NE(U(RigLostReason(RigAddress{}, {RigFailure::System, 24, {}})).find("ошибка системы: "), std::string::npos);
}

TEST(RigStampText, OnlyAHealthyRecentReadIsStamped) {
  using std::chrono::milliseconds;
  // A fixed time point in place of the real clock makes the ages exact to the millisecond.
  const auto read = std::chrono::steady_clock::time_point(std::chrono::hours(5));
  const milliseconds freshness(2500);
  RigSnapshot snapshot;
  // The frequency stays set for all rows, so an empty stamp can come only from the state or the
  // age.
  snapshot.frequencyText = "7.012345";
  snapshot.lastGoodRead = read;
  struct Row {
    RigState state;
    milliseconds age;
    const char* text;
  };
  const Row rows[] = {
      {RigState::Ok, milliseconds(0), "7.012345"}, {RigState::Ok, milliseconds(2500), "7.012345"},
      {RigState::Ok, milliseconds(2501), ""},      {RigState::Lost, milliseconds(0), ""},
      {RigState::Connecting, milliseconds(0), ""}, {RigState::NotConfigured, milliseconds(0), ""},
      {RigState::Ok, milliseconds(-10000), ""},  // a read "from the future": the clock went wrong
  };
  for (const Row& row : rows) {
    snapshot.state = row.state;
    // The second argument plays the present moment. At an age of 2500 ms the read still counts, at
    // 2501 ms it does not, and at -10000 ms the present lies ten seconds before the read, which is
    // refused as well.
    EXPECT_EQ(RigStampText(snapshot, read + row.age, freshness), row.text)
        << static_cast<int>(row.state) << " " << row.age.count();
  }
}

TEST(RigStatusText, SaysWhatTheRigIsOnAndWhenItIsNotInCw) {
  struct Row {
    RigState state;
    const char* mode;
    const char* text;  // UTF-8
  };
  // CWR passes as CW and gets no warning, and an unknown mode is left out without one. Lost and
  // Connecting show the snapshot's reason instead of a frequency.
  const Row rows[] = {
      {RigState::Ok, "CW", "трансивер: 7.012345 МГц, CW"},
      {RigState::Ok, "CWR", "трансивер: 7.012345 МГц, CWR"},
      {RigState::Ok, "USB", "трансивер: 7.012345 МГц, USB — не CW"},
      {RigState::Ok, "", "трансивер: 7.012345 МГц"},
      {RigState::Lost, "CW", "нет связи"},
      {RigState::Connecting, "", "соединение"},
      {RigState::NotConfigured, "", ""},
  };
  for (const Row& row : rows) {
    RigSnapshot snapshot;
    snapshot.state = row.state;
    snapshot.mode = row.mode;
    snapshot.frequencyText = "7.012345";
    // The NotConfigured row gets a reason too, and a frequency above, yet its text must stay
    // empty: the state decides before either is looked at.
    snapshot.reason = row.state == RigState::Lost ? testing::W("нет связи") : testing::W("соединение");
    EXPECT_EQ(U(RigStatusText(snapshot)), row.text);
  }
}

TEST(RigctldOptions, RefusesWhatRigctldWouldMisread) {
  // Gives an empty string for accepted options and the error text otherwise, so comparing with ""
  // tells the two apart.
  const auto why = [](const RigctldOptions& options) {
    const auto checked = CheckRigctldOptions(options);
    return checked ? std::string() : U(checked.error().text);
  };
  EXPECT_EQ(why({1, "", 0, "4532"}), "");
  EXPECT_EQ(why({3073, "/dev/ttyUSB0", 38400, "4533"}), "");
  EXPECT_NE(why({0, "", 0, "4532"}).find("rigctl -l"), std::string::npos);
  EXPECT_NE(why({1, "-T0.0.0.0", 0, "4532"}).find("«-»"), std::string::npos);
  EXPECT_NE(why({1, "", -1, "4532"}), "");
  EXPECT_NE(why({1, "", 0, "0"}), "");
  EXPECT_NE(why({1, "", 0, "4532 -T 0.0.0.0"}), "");
}

TEST(RigctldProcess, MissingProgramIsReportedNotStarted) {
  RigctldProcess process;
  // Start itself has to report the missing program, with the package to install, and must not
  // leave the object claiming that something runs.
  const auto started = process.Start({}, "didada-no-such-rigctld");
  ASSERT_FALSE(started);
  EXPECT_EQ(U(started.error().text), "rigctld не найден: установите пакет libhamlib-utils");
  EXPECT_FALSE(process.Running());
}

}  // namespace
}  // namespace didada
