/*
 * Pins how a logger's datagram becomes the ordered list of commands for the station, and how words
 * per minute map to positions of the speed control. Plain text gives a journal entry followed by
 * key patterns, split where a speed step falls. An escape byte starts a control request, which
 * gives one command or one Ignored or Refused entry with its reason. Expected letter patterns come
 * from MakeKeyPattern, so the tables test splitting, folding and ranges, not the Morse code
 * itself.
 */
#include "netkeyer/net_keyer_request.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "transmit/transmit_code_table.hpp"
#include "transmit/wpm.hpp"

namespace didada {
namespace {

using testing::W;
using C = NetKeyerCode;

NetKeyerCommand Key(const std::string& pattern) { return {C::Key, 0, pattern}; }
NetKeyerCommand Journal(const std::string& text) { return {C::Journal, 0, text}; }
std::string P(std::string_view text) { return MakeKeyPattern(text); }

// Prosigns are written out unit by unit, 1 for key down and 0 for key up, because their letters
// run together without a gap. AR is 10 1110 10 1110 10 and then 00, which completes the three-unit
// gap after the sign.
const std::string kAR = "1011101011101000";
const std::string kBT = "1110101010111000";
const std::string kSK = "101010111010111000";
const std::string kKN = "111010111011101000";
const std::string kAS = "10111010101000";
const std::string kBK = "1110101010111010111000";

TEST(NetKeyerRequest, EveryKindOfRequestBecomesItsCommands) {
  struct Case {
    std::string datagram;
    std::vector<NetKeyerCommand> commands;
  };
  // Joined to the digits at run time, because a hex escape takes in the hex digits that follow it
  // in the same literal: "\x1b225" would not be ESC and "225".
  const std::string esc = "\x1b";
  // After the escape, the first character is the command and the rest its argument: "225" is
  // command 2 with 25, and "23" is refused as 3 because 4 to 60 is accepted. In plain text, "e~e"
  // keys 1000, 00, 1000, two units more than "ee".
  const Case cases[] = {
      {"", {}},
      {"cq test", {Journal("CQ TEST"), Key(P("CQ TEST"))}},
      {"cq\ttest\r\n", {Journal("CQ TEST"), Key(P("CQ TEST"))}},  // a tab is a space, a line end nothing
      {"5nn^", {Journal("5NN"), Key(P("5NN")), {C::Echo, 0, "5nn\r\n"}}},
      {"e+e-e", {Journal("EEE"), Key(P("E")), {C::SpeedStep, 2}, Key(P("E")), {C::SpeedStep, -2}, Key(P("E"))}},
      {"+", {{C::SpeedStep, 2}}},
      {"e~e", {Journal("EE"), Key(P("E") + "00" + P("E"))}},
      {"*=<(&>", {Journal("*=<(&>"), Key(kAR + kBT + kSK + kKN + kAS + kBK)}},
      {"tu <", {Journal("TU <"), Key(P("TU ") + kSK)}},
      {"привет ё", {Journal(W("ПРИВЕТ Ё")), Key(P(W("ПРИВЕТ Е")))}},
      {"\xC4\xD6 \xDF", {Journal("AO SS"), Key(P("AO SS"))}},  // Latin-1 bytes, not Cyrillic
      {"Ä", {Journal("A"), Key(P("A"))}},                      // the same in UTF-8
      {"ab\x80"
       "c",
       {Journal("ABC"), Key(P("ABC"))}},  // a C1 byte has no sign
      {"   ", {Key(P("   "))}},
      {std::string(300, 'e'), {Journal(std::string(256, 'E')), Key(P(std::string(256, 'E')))}},
      {esc + "0", {{C::Reset}}},
      {esc + "225", {{C::Speed, 25}}},
      {esc + "24", {{C::Speed, 4}}},
      {esc + "260", {{C::Speed, 60}}},
      {esc + "23", {{C::Ignored, 0, "out of range: 3"}}},
      {esc + "261", {{C::Ignored, 0, "out of range: 61"}}},
      {esc + "2x", {{C::Ignored, 0, "not a number: 'x'"}}},
      {esc + "2", {{C::Ignored, 0, "not a number: ''"}}},
      {esc + "3800", {{C::Tone, 800}}},
      {esc + "30", {{C::Tone, 0}}},
      {esc + "34001", {{C::Ignored, 0, "out of range: 4001"}}},
      {esc + "4", {{C::Abort}}},
      {esc + "5", {{C::Refused, 0, "exit: a request from the network never ends the station; the operator closes it"}}},
      {esc + "6", {{C::WordMode}}},
      {esc + "7-50", {{C::Weight, -50}}},
      {esc + "751", {{C::Ignored, 0, "out of range: 51"}}},
      {esc + "8/dev/ttyS0",
       {{C::Refused, 0, "keying device: the operator chooses the station's port, a logger does not switch it"}}},
      {esc + "96789", {{C::Ignored, 0, "obsolete port number"}}},
      {esc + "a1", {{C::Ptt, 1}}},
      {esc + "a2", {{C::Ignored, 0, "out of range: 2"}}},
      {esc + "b1", {{C::Ignored, 0, "audio source: the station has no voice path"}}},
      {esc + "c5", {{C::Tune, 5}}},
      {esc + "c11", {{C::Ignored, 0, "out of range: 11"}}},
      {esc + "d50", {{C::PttDelay, 50}}},
      {esc + "d51", {{C::Ignored, 0, "out of range: 51"}}},
      {esc + "e3", {{C::Ignored, 0, "band pins: the station drives no band outputs"}}},
      {esc + "fa", {{C::Ignored, 0, "sound system: the sidetone's output is a preference"}}},
      {esc + "g70", {{C::Volume, 70}}},
      {esc + "g101", {{C::Ignored, 0, "out of range: 101"}}},
      {esc + "hqso 1", {{C::ReplyAfter, 0, "qso 1"}}},
      {esc + "z", {{C::Ignored, 0, "unknown command 'z'"}}},
      {esc, {{C::Ignored, 0, "an escape without a command"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram);
    EXPECT_EQ(ParseNetKeyerRequest(c.datagram), c.commands);
  }
}

TEST(NetKeyerSpeed, WordsPerMinuteMapToTheNearestPosition) {
  struct Case {
    int wpm;
    int index;
  };
  // TxSpeed 21 (index 1) is 5 WPM, the slowest the control has; 61 (index 25) is 15 WPM.
  const Case cases[] = {{4, 1}, {5, 1}, {15, 25}, {20, 32}, {25, 37}, {60, 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wpm);
    EXPECT_EQ(SpeedIndexForWpm(c.wpm), c.index);
  }
  // From 25 to 60 WPM there are 20 positions for 35 steps of speed, so the way there and back
  // cannot be exact. One WPM either way is allowed.
  for (int wpm = 6; wpm <= 60; ++wpm) EXPECT_NEAR(WpmForSpeedIndex(SpeedIndexForWpm(wpm)), wpm, 1) << wpm;
  // Two seconds hold 24.4 units, and the count comes out as the whole number 24.
  EXPECT_EQ(UnitsInSeconds(25, 2), 24);  // 61 characters a minute: 12.2 units a second
}

}  // namespace
}  // namespace didada
