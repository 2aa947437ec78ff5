/*
 * Checks the text form of a serial port, a device path followed by comma-separated items, in both
 * directions. Good rows are parsed, compared with options built by hand, formatted, and parsed
 * once more; bad rows must give a reason and the piece of text it concerns. InputLineClash is also
 * asked directly about options that were not parsed from text. The rules stand in the tables, and
 * the tests are loops that name the row that failed.
 */
#include "port/serial_options.hpp"

#include <gtest/gtest.h>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using namespace std::chrono_literals;
using testing::W;

// The nine values are passed on by position and must keep the order SerialOptions expects. The
// paddle and hand key members are not among them and stay at their defaults until WithKeys sets
// them.
SerialOptions Make(std::string device, ModemLine key, ModemLine ptt, std::chrono::milliseconds lead,
                   std::chrono::milliseconds tail, ModemLine in, bool invert, ModemLine freq,
                   ModemLine power = ModemLine::None) {
  return SerialOptions{std::move(device), key, ptt, lead, tail, in, invert, freq, power};
}

using L = ModemLine;

// The options come in by value, so a base such as `plain` can serve several rows without being
// changed.
SerialOptions WithKeys(SerialOptions options, ModemLine dit, ModemLine dah, ModemLine handKey, bool invert = false) {
  options.ditLine = dit;
  options.dahLine = dah;
  options.handKeyLine = handKey;
  options.paddleInvert = invert;
  return options;
}

struct GoodRow {
  std::string_view text;
  SerialOptions options;
  std::string_view formatted;  // FormatSerialOptions of `options`
};

// An item left out takes its default: key=dtr, in=cts, no delay. A bare ptt takes the output the
// key leaves free, so key=rts,ptt gives dtr and ptt alone gives rts. Formatting drops what parsing
// would fill in again, which turns lead=1000,tail=0 into lead=1000, and puts the items in one
// fixed order. With a paddle the signal goes to the first free line of cts, dsr, dcd:
// dah=cts,dit=dcd leaves dsr. If dit, dah and freq take all three, the signal has no line.
const GoodRow kGood[] = {
    {"/dev/ttyUSB0", Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Cts, false, L::None), "/dev/ttyUSB0"},
    {"/dev/ttyUSB0,key=dtr,in=cts", Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Cts, false, L::None),
     "/dev/ttyUSB0"},
    {"/dev/ttyUSB0,key=rts,ptt", Make("/dev/ttyUSB0", L::Rts, L::Dtr, 0ms, 0ms, L::Cts, false, L::None),
     "/dev/ttyUSB0,key=rts,ptt=dtr"},
    {"/dev/ttyUSB0,ptt", Make("/dev/ttyUSB0", L::Dtr, L::Rts, 0ms, 0ms, L::Cts, false, L::None),
     "/dev/ttyUSB0,ptt=rts"},
    {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0,tail=50,ptt=rts,lead=10,in=dcd,invert,freq=dsr",
     Make("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", L::Dtr, L::Rts, 10ms, 50ms, L::Dcd, true, L::Dsr),
     "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0,ptt=rts,lead=10,tail=50,in=dcd,invert,freq=dsr"},
    {"/dev/ttyS0,ptt=rts,lead=1000,tail=0", Make("/dev/ttyS0", L::Dtr, L::Rts, 1000ms, 0ms, L::Cts, false, L::None),
     "/dev/ttyS0,ptt=rts,lead=1000"},
    {"/dev/ttyUSB0,power=rts,in=dsr", Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Dsr, false, L::None, L::Rts),
     "/dev/ttyUSB0,in=dsr,power=rts"},
    {"/dev/ttyACM0,freq=cts,in=dsr", Make("/dev/ttyACM0", L::Dtr, L::None, 0ms, 0ms, L::Dsr, false, L::Cts),
     "/dev/ttyACM0,in=dsr,freq=cts"},
    // A paddle or a key: without in= the received signal takes the first line left free.
    {"/dev/ttyUSB0,dit=cts,dah=dsr",
     WithKeys(Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Dcd, false, L::None), L::Cts, L::Dsr, L::None),
     "/dev/ttyUSB0,dit=cts,dah=dsr"},
    {"/dev/ttyUSB0,dah=cts,dit=dcd,power=rts,paddle-invert",
     WithKeys(Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Dsr, false, L::None, L::Rts), L::Dcd, L::Cts, L::None,
              true),
     "/dev/ttyUSB0,power=rts,dit=dcd,dah=cts,paddle-invert"},
    {"/dev/ttyUSB0,handkey=cts",
     WithKeys(Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Dsr, false, L::None), L::None, L::None, L::Cts),
     "/dev/ttyUSB0,handkey=cts"},
    {"/dev/ttyUSB0,handkey=dsr,in=dcd",
     WithKeys(Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Dcd, false, L::None), L::None, L::None, L::Dsr),
     "/dev/ttyUSB0,in=dcd,handkey=dsr"},
    {"/dev/ttyUSB0,dit=cts,dah=dsr,freq=dcd",
     WithKeys(Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::None, false, L::Dcd), L::Cts, L::Dsr, L::None),
     "/dev/ttyUSB0,freq=dcd,dit=cts,dah=dsr"},
};

TEST(SerialOptions, ReadsEveryItemInAnyOrderAndFormatsBackTheShortestForm) {
  for (const GoodRow& row : kGood) {
    const auto parsed = ParseSerialOptions(row.text);
    ASSERT_TRUE(parsed.ok()) << row.text << ": " << testing::U(parsed.error().reason);
    EXPECT_EQ(*parsed, row.options) << row.text;
    EXPECT_EQ(FormatSerialOptions(row.options), row.formatted) << row.text;
    // Parsing the short form must lead back to the same options, so an item may be dropped only
    // where parsing restores its value.
    EXPECT_EQ(ParseSerialOptions(row.formatted).value(), row.options) << row.formatted;
  }
}

struct BadRow {
  std::string_view text;
  std::string_view reasonStart;  // UTF-8
  // One bad item is named alone, as key=rts for the second key=. A clash between items gives the
  // list after the device, as dit=cts,dah=dsr,in=cts. Without a device it is the whole text.
  std::string_view item;
};

// A trailing comma leaves an empty item, which is an unknown parameter. freq=cts clashes although
// no in= is given, because the signal stays on its default cts unless a paddle or hand key is set.
// A time of 1001 is refused, one above the 1000 that a row of kGood accepts.
const BadRow kBad[] = {
    {"", "не указано устройство", ""},
    {",key=dtr", "не указано устройство", ",key=dtr"},
    {"/dev/ttyUSB0,key=cts", "линия выхода может быть только dtr или rts", "key=cts"},
    {"/dev/ttyUSB0,in=dtr", "линия входа может быть только cts, dsr или dcd", "in=dtr"},
    {"/dev/ttyUSB0,freq=", "линия входа", "freq="},
    {"/dev/ttyUSB0,key=dtr,key=rts", "параметр указан дважды", "key=rts"},
    {"/dev/ttyUSB0,invert,invert", "параметр указан дважды", "invert"},
    {"/dev/ttyUSB0,baud=9600", "неизвестный параметр", "baud=9600"},
    {"/dev/ttyUSB0,", "неизвестный параметр", ""},
    {"/dev/ttyUSB0,invert=1", "неизвестный параметр", "invert=1"},
    {"/dev/ttyUSB0,ptt=rts,lead=-5", "время в миллисекундах", "lead=-5"},
    {"/dev/ttyUSB0,ptt=rts,lead=1001", "время в миллисекундах", "lead=1001"},
    {"/dev/ttyUSB0,ptt=rts,tail=20ms", "время в миллисекундах", "tail=20ms"},
    {"/dev/ttyUSB0,ptt=rts,tail=", "время в миллисекундах", "tail="},
    {"/dev/ttyUSB0,ptt=dtr", "манипуляция и PTT на одной линии", "ptt=dtr"},
    {"/dev/ttyUSB0,freq=cts", "сигнал и частотомер на одной линии", "freq=cts"},
    {"/dev/ttyUSB0,power=dtr", "питание на линии манипуляции или PTT", "power=dtr"},
    {"/dev/ttyUSB0,ptt,power=rts", "питание на линии манипуляции или PTT", "ptt,power=rts"},
    {"/dev/ttyUSB0,power=cts", "линия выхода может быть только dtr или rts", "power=cts"},
    {"/dev/ttyUSB0,lead=20", "lead и tail действуют только с ptt=", "lead=20"},
    {"/dev/ttyUSB0,dit=dtr,dah=cts", "линия входа может быть только cts, dsr или dcd", "dit=dtr"},
    {"/dev/ttyUSB0,dit=cts,dit=dsr", "параметр указан дважды", "dit=dsr"},
    {"/dev/ttyUSB0,dit=cts,dah=dsr,in=cts", "ключ на линии сигнала или частотомера", "dit=cts,dah=dsr,in=cts"},
    {"/dev/ttyUSB0,handkey=dcd,freq=dcd", "ключ на линии сигнала или частотомера", "handkey=dcd,freq=dcd"},
    {"/dev/ttyUSB0,dit=cts,dah=cts", "два входа ключа на одной линии", "dit=cts,dah=cts"},
    {"/dev/ttyUSB0,dit=cts", "у манипулятора два контакта", "dit=cts"},
    {"/dev/ttyUSB0,dit=cts,dah=dsr,handkey=dcd", "handkey= вместе с dit=/dah=", "dit=cts,dah=dsr,handkey=dcd"},
    {"/dev/ttyUSB0,paddle-invert", "paddle-invert действует только", "paddle-invert"},
    {"/dev/ttyUSB0,paddle-invert=1", "неизвестный параметр", "paddle-invert=1"},
};

// The rule on its own, as the port dialog asks it of what the operator picked.
TEST(SerialOptions, EveryInputNeedsALineOfItsOwn) {
  struct Case {
    SerialOptions options;
    std::string_view reasonStart;  // UTF-8; empty: allowed
  };
  const SerialOptions plain = Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Cts, false, L::None);
  // DCD serves both dah and the hand key in one row, and the reason given is that a paddle and a
  // hand key are mixed. In the last row neither the signal nor the hand key has a line, and two
  // None values do not count as a shared one.
  const Case cases[] = {
      {plain, ""},
      {WithKeys(plain, L::Dsr, L::Dcd, L::None), ""},
      {WithKeys(plain, L::Cts, L::Dcd, L::None), "ключ на линии сигнала"},
      {WithKeys(plain, L::None, L::None, L::Cts), "ключ на линии сигнала"},
      {WithKeys(plain, L::Dsr, L::Dsr, L::None), "два входа ключа"},
      {WithKeys(plain, L::None, L::Dsr, L::None), "у манипулятора два контакта"},
      {WithKeys(plain, L::Dsr, L::Dcd, L::Dcd), "handkey= вместе с dit=/dah="},
      {WithKeys(plain, L::None, L::None, L::None, true), "paddle-invert действует только"},
      {Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::Dsr, false, L::Dsr), "сигнал и частотомер"},
      {WithKeys(Make("/dev/ttyUSB0", L::Dtr, L::None, 0ms, 0ms, L::None, false, L::Cts), L::Dsr, L::Dcd, L::None), ""},
  };
  for (const Case& c : cases) {
    const std::string reason(InputLineClash(c.options));
    SCOPED_TRACE(FormatSerialOptions(c.options));
    // No clash is reported as an empty text, so the allowed rows are compared exactly and the
    // others by their beginning.
    if (c.reasonStart.empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_EQ(reason.rfind(W(c.reasonStart), 0), 0u) << testing::U(reason);
    }
  }
}

TEST(SerialOptions, BadItemsAreNamedWithTheReason) {
  for (const BadRow& row : kBad) {
    const auto parsed = ParseSerialOptions(row.text);
    ASSERT_FALSE(parsed.ok()) << row.text;
    const SerialOptionError& error = parsed.error();
    // The reason is compared by its beginning, since rfind from position 0 matches only there; the
    // item must match in full.
    EXPECT_EQ(error.reason.rfind(W(row.reasonStart), 0), 0u) << row.text << ": " << testing::U(error.reason);
    EXPECT_EQ(error.item, row.item) << row.text;
  }
}

}  // namespace
}  // namespace didada
