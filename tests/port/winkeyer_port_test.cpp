/*
 * Checks the WinKeyer port from both ends. The text test compares key patterns with the pieces
 * they become and needs no device. The others open a port on an emulated keyer's pseudo-terminal,
 * drive it through its public calls and look at the emulator's state to see what arrived. The
 * emulator works on its own thread, so tests poll for a condition before checking the rest, and
 * hold the keying when signs must stay in the buffer.
 */
#include "port/winkeyer_port.hpp"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "port/open_port.hpp"
#include "port/winkeyer_emulator.hpp"
#include "port/winkeyer_text.hpp"
#include "support/cp1251_literals.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using testing::W;
using testing::WinKeyerEmulator;

// Polls about once a millisecond and gives up with false after the limit. The condition is tested
// before the clock, so one that already holds succeeds without sleeping.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it stands in the namespace didada itself,
// between the two unnamed ones. The merge byte 0x1B is unprintable and is spelled out in failure
// messages.
void PrintTo(const WinKeyerPiece& piece, std::ostream* out) {
  *out << "{";
  for (const char c : piece.bytes) *out << (c == 0x1B ? std::string("<1B>") : std::string(1, c));
  *out << ", " << piece.keyDownUnits << "}";
}

namespace {

std::vector<WinKeyerPiece> Text(std::string bytes) { return {{std::move(bytes), 0}}; }

TEST(WinKeyerText, TheStationsSignsAreSpelledForTheKeyersBuffer) {
  struct Case {
    std::string pattern;
    std::vector<WinKeyerPiece> pieces;
  };
  // Some literals break off after \x1B because a hex escape takes in every hex digit that follows:
  // \x1BEL would swallow the E, while \x1BMN is fine since M is no hex digit.
  const Case cases[] = {
      {MakeKeyPattern("CQ DE UA3ABC"), Text("CQ DE UA3ABC")},
      {MakeKeyPattern("  73  "), Text("73 ")},  // runs of spaces are one word gap
      // Signs no letter has, as two merged: the first split that spells both halves.
      {MakeKeyPattern(W("ЖЧШЭЮЯ")), Text("V\x1BMN\x1BMM\x1B"
                                         "EL\x1B"
                                         "EW\x1B"
                                         "AA")},
      {MakeKeyPattern(W("СВЯЗЬ")), Text("SW\x1B"
                                        "AAZX")},
      {"1011101011101000", Text("\x1B"
                                "AR")},  // a prosign as the logger's '*'
      // The station's period is six dots, its comma the international period.
      {MakeKeyPattern("?/.,"), Text("?/\x1B"
                                    "E5.")},
      {"", {}},
      {"111111111111"
       "0",
       {{{}, 12}}},  // a tune
      {MakeKeyPattern("E") + "1111110" + MakeKeyPattern("T"), {{"E", 0}, {{}, 6}, {"T", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(WinKeyerPiecesForPattern(c.pattern), c.pieces);
  }
}

class WinKeyerPortTest : public ::testing::Test {
 protected:
  void Open() {
    auto opened = WinKeyerPort::Open(keyer_.Device());
    ASSERT_TRUE(opened.ok());
    port_ = std::move(*opened);
  }

  // Declared before the port so that it is destroyed after it: the port still has a keyer at the
  // other end while it closes.
  WinKeyerEmulator keyer_;
  std::unique_ptr<WinKeyerPort> port_;
};

TEST_F(WinKeyerPortTest, OpensAsHostAndTurnsPaddleEchoOn) {
  Open();
  EXPECT_EQ(port_->Version(), 23);
  EXPECT_EQ(port_->OwnTimingKeyer(), port_.get());
  EXPECT_EQ(port_->ReadLevels(), std::nullopt);
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().paddleEcho; }));
  EXPECT_TRUE(keyer_.Now().hostOpen);
  port_.reset();  // closing clears what is left and hands the keyer back
  EXPECT_TRUE(WaitFor([&] { return !keyer_.Now().hostOpen; }));
}

// The station's keyer preferences reach the keyer: its mode, weight, switchpoint and spacing,
// with paddle echo kept on; a weight past what it takes is held to its range.
TEST_F(WinKeyerPortTest, TheKeyerPreferencesSetItsModeWeightAndSpacing) {
  Open();
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().paddleEcho; }));
  port_->SetShape({.paddle = OwnTimingShape::Paddle::Ultimatic,
                   .swap = true,
                   .switchpointPercent = 70,
                   .dahRatio = 3.6,
                   .farnsworthWpm = 15});
  // The snapshot below is taken right after this wait, so the test relies on the other settings
  // having arrived no later than the Farnsworth speed.
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().farnsworth == 15; }));
  WinKeyerEmulator::State state = keyer_.Now();
  EXPECT_EQ(state.keyMode, 2);
  EXPECT_TRUE(state.swap);
  EXPECT_TRUE(state.paddleEcho);
  EXPECT_EQ(state.switchpoint, 70);
  // The keyer's scale puts the normal ratio of 3 at 50, so 3.6 gives 3.6 * 50 / 3 = 60. The 4.5
  // further down would give 75 and is held to 66.
  EXPECT_EQ(state.dahRatio, 60);

  port_->SetShape({.paddle = OwnTimingShape::Paddle::IambicA, .dahRatio = 4.5});
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().keyMode == 1; }));
  state = keyer_.Now();
  EXPECT_FALSE(state.swap);
  EXPECT_EQ(state.dahRatio, 66);
}

TEST_F(WinKeyerPortTest, TextIsKeyedWithItsSpeedAndUnderFlowControl) {
  Open();
  port_->SetWpm(28);
  keyer_.Hold(true);
  std::string text;
  // Thirty copies of 13 signs make 390, about three times the 128-byte buffer, so the text cannot
  // fit while keying is held.
  for (int i = 0; i < 30; ++i) text += "CQ DE UA3ABC ";
  port_->Send(MakeKeyPattern(text));
  // The keyer says it is full; the port waits, and its buffer never overruns.
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().fullReports == 1; }));
  // Leaves time for bytes sent in spite of the full report to show up. The fill must then lie from
  // 85, where the emulator reports full, to 127.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const WinKeyerEmulator::State held = keyer_.Now();
  EXPECT_EQ(held.wpm, 28);
  EXPECT_FALSE(held.overrun);
  EXPECT_LT(held.buffered, WinKeyerEmulator::kBufferBytes);
  EXPECT_GE(held.buffered, WinKeyerEmulator::kFullAt);

  keyer_.Hold(false);
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().keyed.size() == text.size(); }));
  const WinKeyerEmulator::State done = keyer_.Now();
  EXPECT_EQ(done.keyed, text);
  EXPECT_FALSE(done.overrun);
}

TEST_F(WinKeyerPortTest, StopClearsTheBufferAndLaterTextIsKeyed) {
  Open();
  keyer_.Hold(true);
  port_->Send(MakeKeyPattern("TEST TEST TEST"));
  // All 14 signs are in the buffer, well under the full mark, so Stop has a known amount to clear.
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().buffered == 14; }));
  port_->Stop();
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().clears == 1; }));
  EXPECT_EQ(keyer_.Now().buffered, 0u);
  // Keying resumes only after the clear, so any sign left from the first text would appear in
  // front of the E.
  keyer_.Hold(false);
  port_->Send(MakeKeyPattern("E") + "111111111111" + "0");  // and a tune of 12 units at 20 WPM
  // At 20 WPM a unit is 1200 / 20 = 60 ms, so 12 units last 720 ms. The key-down is counted in
  // whole seconds and comes out as 1.
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().keyed == "E{1}"; }));
}

TEST_F(WinKeyerPortTest, PaddleLettersAndTheSpeedPotComeBack) {
  Open();
  // The emulator returns paddle letters only once echo is on.
  ASSERT_TRUE(WaitFor([&] { return keyer_.Now().paddleEcho; }));
  keyer_.Paddle("TEST ");
  keyer_.Pot(15);
  TextKeyerReport report;
  ASSERT_TRUE(WaitFor([&] {
    const TextKeyerReport more = port_->TakeReport();
    // The letters may be spread over several reports, and taking a report empties it, so the
    // pieces are added up here.
    report.paddleText += more.paddleText;
    report.breakIn = report.breakIn || more.breakIn;
    if (more.potWpm) report.potWpm = more.potWpm;
    return report.paddleText == "TEST " && report.potWpm;
  }));
  EXPECT_EQ(report.potWpm, WinKeyerPort::kPotMinWpm + 15);
  EXPECT_TRUE(report.breakIn);
  EXPECT_EQ(port_->TakeReport().paddleText, "");
}

TEST(WinKeyerPortOpen, WhatIsNotAWinKeyerIsSaid) {
  WinKeyerEmulator silent(std::chrono::milliseconds(2), false);
  const PortOpenResult opened = OpenPort("winkeyer:" + silent.Device(), {});
  ASSERT_TRUE(opened.error.has_value());
  EXPECT_EQ(opened.error->reason, W("WinKeyer не отвечает на проверку связи"));
  // Even a failed open returns a port object, but one that offers no keyer with its own timing.
  EXPECT_EQ(opened.port->OwnTimingKeyer(), nullptr);

  const PortOpenResult missing = OpenPort("winkeyer:/dev/nonexistent-keyer", {});
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->reason, W("порт не открывается"));
  EXPECT_EQ(OpenPort("winkeyer:", {}).error->reason, W("не указано устройство: нужно winkeyer:УСТРОЙСТВО"));
}

}  // namespace
}  // namespace didada
