/*
 * Checks PpdevPort against an in-memory driver that records each request and each data byte.
 * Opening goes through exclusive, claim, data read and status read; after that the port keys by
 * writing a whole data byte and reads the contacts and the signal from the status register. The
 * data byte read at the opening is kept as a shadow, so that bit 7 can change without touching the
 * other bits. Destruction writes the key up, releases and closes, and a failed opening undoes just
 * the steps that were done.
 */
#include "port/ppdev_port.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "port/fake_ppdev.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::FakePpdev;
using testing::W;

// The port goes on using `fake` up to its destructor, so the fake must be declared first and
// outlive it.
std::unique_ptr<PpdevPort> OpenOk(FakePpdev& fake) {
  auto opened = PpdevPort::Open("/dev/parport0", fake);
  EXPECT_TRUE(opened.ok());
  return *std::move(opened);
}

TEST(PpdevPort, OpensExclusiveClaimsAndReadsBothRegisters) {
  FakePpdev fake;
  fake.data = 0x5A;
  auto port = OpenOk(fake);
  EXPECT_EQ(fake.openedPath, "/dev/parport0");
  EXPECT_EQ(fake.openFlags & O_ACCMODE, O_RDWR);
  // The order matters: ppdev takes PPEXCL only before the claim, and the registers can be read
  // only after it.
  EXPECT_EQ(fake.requests, (std::vector<unsigned long>{PPEXCL, PPCLAIM, PPRDATA, PPRSTATUS}));
  EXPECT_EQ(port->DataShadow(), 0x5A);
}

TEST(PpdevPort, KeyingWritesTheWholeByteKeepingBits0To6) {
  FakePpdev fake;
  fake.data = 0x5A;
  auto port = OpenOk(fake);
  port->SetKeyingLine(true);
  port->SetKeyingLine(true);  // written again although nothing changes
  port->SetKeyingLine(false);
  // 0x5A with bit 7 set is 0xDA, and with it cleared 0x5A again. The repeated key-down still gives
  // a write of its own.
  EXPECT_EQ(fake.written, (std::vector<std::uint8_t>{0xDA, 0xDA, 0x5A}));

  fake.data = 0xFF;
  // Cleared before the opening, so the single byte expected below also shows that opening writes
  // nothing.
  fake.written.clear();
  auto high = OpenOk(fake);
  high->SetKeyingLine(false);
  EXPECT_EQ(fake.written, (std::vector<std::uint8_t>{0x7F}));
}

// Contacts pull pins 12 and 13 low: read low, they are reported closed; a straight key on
// pin 12 is reported as the hand key. Without them no contact is ever closed.
TEST(PpdevPort, PaddleContactsOnPins12And13) {
  struct Case {
    PpdevKeyInput input;
    std::uint8_t raw;
    LineLevels levels;
  };
  constexpr LineLevels kNone{};
  constexpr LineLevels kDit{.dit = true};
  constexpr LineLevels kBoth{.dit = true, .dah = true};
  constexpr LineLevels kHand{.handKey = true};
  // Pin 12 is bit 5 of the status and pin 13 is bit 4. 0xB8 has both high, 0x98 has bit 5 low
  // (dit), 0x88 has both low. For the hand key only bit 5 counts: 0x80 has bit 4 low as well and
  // reports no dah. Bit 7 stays set in each row, so no signal mixes in.
  const Case cases[] = {
      {PpdevKeyInput::None, 0xB8, kNone},    {PpdevKeyInput::None, 0x87, kNone},
      {PpdevKeyInput::Paddle, 0xB8, kNone},  {PpdevKeyInput::Paddle, 0x98, kDit},
      {PpdevKeyInput::Paddle, 0x88, kBoth},  {PpdevKeyInput::HandKey, 0x80, kHand},
      {PpdevKeyInput::HandKey, 0xB0, kNone},
  };
  for (const Case& c : cases) {
    FakePpdev fake;
    auto opened = PpdevPort::Open("/dev/parport0", fake, c.input);
    ASSERT_TRUE(opened.ok());
    // Set after the opening, which has already read the status once: ReadLevels must read it anew.
    fake.status = c.raw;
    EXPECT_EQ((*opened)->ReadLevels(), std::optional<LineLevels>(c.levels))
        << static_cast<int>(c.input) << " " << int{c.raw};
  }
}

// Bit 7 (0: the signal is present) and bit 6 (the counter's line); the other bits are not
// the station's.
TEST(PpdevPort, TheStatusRegisterIsReadIntoTheLinesAndNothingWhenTheReadFails) {
  struct Row {
    std::uint8_t status;
    LineLevels levels;
  };
  // The first four rows go through bits 7 and 6, and the last four repeat them with other bits
  // set: 0x3F reads like 0x00, and 0xFF like 0xC0.
  const Row rows[] = {
      {0x80, {false, false}}, {0x00, {true, false}}, {0x40, {true, true}}, {0xC0, {false, true}},
      {0x87, {false, false}}, {0x3F, {true, false}}, {0x7F, {true, true}}, {0xFF, {false, true}},
  };
  FakePpdev fake;
  auto port = OpenOk(fake);
  EXPECT_TRUE(port->Polled());
  for (const Row& row : rows) {
    fake.status = row.status;
    EXPECT_EQ(port->ReadLevels(), std::optional<LineLevels>(row.levels)) << int{row.status};
  }
  // Only now, since opening reads the status too and would fail with it.
  fake.failing = PPRSTATUS;
  fake.failErrno = ENODEV;
  EXPECT_EQ(port->ReadLevels(), std::nullopt);
}

TEST(PpdevPort, WritesKeyUpThenReleasesAndClosesAtDestruction) {
  FakePpdev fake;
  fake.data = 0x15;
  auto port = OpenOk(fake);
  port->SetKeyingLine(true);
  port.reset();
  ASSERT_GE(fake.requests.size(), 2u);
  // The key-up has to come before the release: the driver refuses data writes on a port that is
  // not claimed.
  EXPECT_EQ(fake.requests[fake.requests.size() - 2], static_cast<unsigned long>(PPWDATA));
  EXPECT_EQ(fake.requests.back(), static_cast<unsigned long>(PPRELEASE));
  // The byte found at the opening, with bit 7 clear: the other lines are left as they were.
  EXPECT_EQ(fake.written.back(), 0x15);
  EXPECT_EQ(fake.closes, 1);
}

TEST(PpdevPort, ReleaseKeyNowIsOneDataWriteOfTheOpeningBitsWithTheKeyUp) {
  FakePpdev fake;
  fake.data = 0x95;  // opened with the key down: bits 0..6 are kept, bit 7 is cleared
  auto port = OpenOk(fake);
  port->SetKeyingLine(true);
  const std::size_t before = fake.requests.size();
  port->ReleaseKeyNow();
  // One request and no more: the byte comes from the shadow, without reading the register first.
  ASSERT_EQ(fake.requests.size(), before + 1);
  EXPECT_EQ(fake.requests.back(), static_cast<unsigned long>(PPWDATA));
  EXPECT_EQ(fake.data, 0x15);
}

TEST(PpdevPort, EachFailingStepIsReportedWithItsReasonAndUndone) {
  struct Case {
    unsigned long failing;
    int errorNumber;
    const char* reason;  // UTF-8, the start of the reason
    const char* detail;  // the start of the detail
    bool released;       // PPRELEASE sent before the close
    int closes;
  };
  // What is undone follows from how far the opening got: a failed open leaves nothing to close, a
  // failed PPEXCL or PPCLAIM only the descriptor, and a failed register read also the claim.
  const Case cases[] = {
      {FakePpdev::kOpen, ENOENT, "нет такого устройства", "open: ", false, 0},
      {FakePpdev::kOpen, EACCES, "нет прав доступа: пользователь должен быть в группе lp", "open: ", false, 0},
      {PPEXCL, EBUSY, "порт занят другой программой", "PPEXCL: ", false, 1},
      {PPCLAIM, ENXIO, "нет такого устройства", "PPCLAIM: ", false, 1},
      {PPCLAIM, EIO, "ошибка системы", "PPCLAIM: ", false, 1},
      {PPRDATA, EIO, "ошибка системы", "PPRDATA: ", true, 1},
      {PPRSTATUS, ENOTTY, "это не параллельный порт", "PPRSTATUS: ", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail + std::to_string(c.errorNumber));
    FakePpdev fake;
    fake.failing = c.failing;
    fake.failErrno = c.errorNumber;
    auto opened = PpdevPort::Open("/dev/parport1", fake);
    ASSERT_FALSE(opened.ok());
    const PortError& error = opened.error();
    EXPECT_EQ(error.kind, PortErrorKind::Device);
    EXPECT_EQ(error.device, "/dev/parport1");
    // The fake's Close sets errno to EIO, so the errno must be kept before cleaning up; otherwise
    // the EBUSY of PPEXCL would be told as a plain system error.
    EXPECT_EQ(error.reason.rfind(W(c.reason), 0), 0u) << testing::U(error.reason);
    EXPECT_EQ(error.detail.rfind(c.detail, 0), 0u) << error.detail;
    // The system's own text follows the operation.
    EXPECT_GT(error.detail.size(), std::string(c.detail).size());
    // Releasing once after a claim and not at all without one.
    EXPECT_EQ(std::count(fake.requests.begin(), fake.requests.end(), PPRELEASE), c.released ? 1 : 0);
    EXPECT_EQ(fake.closes, c.closes);
  }
}

TEST(PpdevPort, SystemTextIsTheErrnoText) {
  FakePpdev fake;
  fake.failing = FakePpdev::kOpen;
  fake.failErrno = EACCES;
  auto opened = PpdevPort::Open("/dev/parport0", fake);
  // Built from the same errno category, so the check does not depend on the wording of the C
  // library.
  EXPECT_EQ(opened.error().detail, "open: " + std::generic_category().message(EACCES));
}

}  // namespace
}  // namespace didada
