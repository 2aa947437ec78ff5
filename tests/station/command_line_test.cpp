/*
 * Checks how ParseCommandLine turns a list of arguments into a CommandLine. Bad input comes back
 * as a message in `error`, which stays empty when the line could be followed. Ports are compared
 * as text: PortOf writes the parsed value back through FormatPortSpec, so those checks cover
 * parsing and formatting together. Wrong lines and rig addresses run through tables, where a new
 * case is one more row.
 */
#include "station/command_line.hpp"

#include <gtest/gtest.h>

namespace didada {
namespace {

using Args = std::vector<std::string>;

// The --port value as the line took it, written back.
std::string PortOf(const CommandLine& line) { return line.port ? FormatPortSpec(*line.port) : "(none)"; }

// A leading "/i" also silences complaints about the rest: "--whatever" alone would be an unknown
// option, but after "/i" the error stays empty. The match is case-sensitive, and in a later place
// the switch has no effect.
TEST(CommandLine, InfoSwitchOnlyAsTheExactFirstArgument) {
  EXPECT_TRUE(ParseCommandLine({"/i"}).showBuildInfo);
  EXPECT_TRUE(ParseCommandLine({"/i", "--port", "loopback"}).showBuildInfo);
  EXPECT_TRUE(ParseCommandLine({"/i", "--whatever"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"/I"}).showBuildInfo);
  EXPECT_FALSE(ParseCommandLine({"--port", "loopback", "/i"}).showBuildInfo);
  EXPECT_FALSE(ParseCommandLine({}).showBuildInfo);
}

TEST(CommandLine, OptionsWithTheirValuesEitherWay) {
  const CommandLine line = ParseCommandLine({"--port", "replay:a.txt", "--data-dir", "/tmp/d", "--key-log=k.log"});
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(PortOf(line), "replay:a.txt");
  EXPECT_EQ(*line.dataDir, "/tmp/d");
  EXPECT_EQ(line.keyLog, "k.log");
  EXPECT_EQ(ParseCommandLine({"--data-dir", "Станция"}).dataDir, "Станция");
  // Only the first '=' separates the name from the value, so a value may contain more of them.
  EXPECT_EQ(PortOf(ParseCommandLine({"--port=/dev/a=b"})), "/dev/a=b");
  EXPECT_EQ(ParseCommandLine({"--net-keyer", "off"}).netKeyer, "off");
  EXPECT_EQ(ParseCommandLine({"--net-keyer=192.168.1.2:6790"}).netKeyer, "192.168.1.2:6790");
  EXPECT_EQ(ParseCommandLine({"--keyer-mode", "ultimatic"}).keyerMode, PaddleMode::Ultimatic);
  EXPECT_EQ(ParseCommandLine({"--keyer-mode=straight"}).keyerMode, PaddleMode::Straight);

  // Most options left out are empty optionals, so a caller can tell "not given" from any value.
  // The key log is a plain string where "" means not given, which is unambiguous because an empty
  // --key-log value is refused.
  const CommandLine none = ParseCommandLine({});
  EXPECT_FALSE(none.port.has_value());
  EXPECT_FALSE(none.rig.has_value());
  EXPECT_FALSE(none.netKeyer.has_value());
  EXPECT_FALSE(none.dataDir.has_value());
  EXPECT_FALSE(none.keyerMode.has_value());
  EXPECT_EQ(none.keyLog, "");
  EXPECT_FALSE(none.showHelp || none.showVersion);
  EXPECT_TRUE(ParseCommandLine({"--help"}).showHelp);
  EXPECT_TRUE(ParseCommandLine({"-h"}).showHelp);
  EXPECT_TRUE(ParseCommandLine({"--version"}).showVersion);
}

// Messages are compared whole, so a change of wording in the parser has to be repeated here.
TEST(CommandLine, WhatCannotBeFollowedIsAnErrorNamingTheArgument) {
  struct Case {
    Args args;
    const char* error;
  };
  // An option is not swallowed as the value of the one before it: in "--port --key-log k" it is
  // --port that lacks a value. Unreadable text is named by its option when the value stands apart,
  // and by position, counted from 1, when joined with '=', hence "argument 2". The bytes cover one
  // never used in UTF-8 (ff), an overlong form (c0 af) and a surrogate (ed a0 80). A line break is
  // refused with the same message although it is valid UTF-8.
  const Case cases[] = {
      {{"--prot", "loopback"}, "unknown option '--prot'"},
      {{"--port=loopback", "-x"}, "unknown option '-x'"},
      {{"--key-log=k", "--verbose=3"}, "unknown option '--verbose'"},
      {{"whatever"}, "unexpected argument 'whatever'"},
      {{"--port"}, "option '--port' needs a value"},
      {{"--port", "--key-log", "k"}, "option '--port' needs a value"},
      {{"--data-dir="}, "option '--data-dir' needs a value"},
      {{"--key-log", ""}, "option '--key-log' needs a value"},
      {{"--port", "loop\xff"}, "the value of --port is not readable text (UTF-8 expected)"},
      {{"--port=loopback", "--data-dir=\xc0\xaf"}, "argument 2 is not readable text (UTF-8 expected)"},
      {{"--key-log=a\nb"}, "argument 1 is not readable text (UTF-8 expected)"},
      {{"--port=\xed\xa0\x80"}, "argument 1 is not readable text (UTF-8 expected)"},
      {{"--rig"}, "option '--rig' needs a value"},
      {{"--net-keyer", "on"}, "--net-keyer: 'on' is not a UDP port (1..65535)"},
      {{"--net-keyer=pc:6789"}, "--net-keyer: 'pc' is not a numeric IPv4 or IPv6 address"},
      {{"--keyer-mode", "iambic"}, "--keyer-mode: 'iambic' is none of iambic-a, iambic-b, ultimatic, bug, straight"},
      // A --port value that names no port is refused here, before any window or device.
      {{"--port", "serial:/dev/x,key=foo"},
       "--port: неверные параметры порта: линия выхода может быть только dtr или rts: key=foo"},
      {{"--port=serial:"}, "--port: неверные параметры порта: не указано устройство: нужно serial:/dev/ttyUSB0"},
      {{"--port=replay:"}, "--port: не указан файл: нужно replay:ФАЙЛ: replay:"},
      {{"--port=audio+wav:b.wav"},
       "--port: неизвестный порт (/dev/parportN, serial:УСТРОЙСТВО, winkeyer:УСТРОЙСТВО, loopback, "
       "replay:ФАЙЛ, audio[:УСТРОЙСТВО], wav:ФАЙЛ): audio+wav:b.wav"},
      {{"--port=parport0"},
       "--port: неизвестный порт (/dev/parportN, serial:УСТРОЙСТВО, winkeyer:УСТРОЙСТВО, loopback, "
       "replay:ФАЙЛ, audio[:УСТРОЙСТВО], wav:ФАЙЛ): parport0"},
  };
  // The first argument labels a failure, so every row needs at least one.
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
}

TEST(CommandLine, RigAddressIsParsedOrItsErrorReported) {
  struct Case {
    const char* value;
    // This also selects the branch in the loop, so a row without a host must give errorStart, and
    // a row with one must give port.
    const char* host;  // nullptr: an error is expected
    const char* port;
    const char* errorStart;  // UTF-8
  };
  // Without a port the address gets 4532. Brackets mark where an IPv6 host ends and are removed,
  // so "[::1]:4534" gives host "::1" and port "4534"; a bare "::1" is refused, since its colons
  // could also introduce a port.
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", "4532", nullptr},
      {"shack-pi.local:4533", "shack-pi.local", "4533", nullptr},
      {"[::1]:4534", "::1", "4534", nullptr},
      {"host:0", nullptr, nullptr, "--rig: порт rigctld должен быть числом от 1 до 65535"},
      {"::1", nullptr, nullptr, "--rig: адрес IPv6 пишется в скобках"},
      // Neither dropped nor replaced: a character Windows-1251 lacks still fails as a bad host.
      {"h\xc3\xb4st", nullptr, nullptr, "--rig: в имени компьютера недопустимый знак"},
      {"хост", nullptr, nullptr, "--rig: в имени компьютера недопустимый знак"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine({"--port", "loopback", "--rig", c.value});
    if (c.host == nullptr) {
      // Only the beginning is compared, which leaves the message free to end with details such as
      // the refused value.
      EXPECT_TRUE(line.error.starts_with(c.errorStart)) << c.value << ": " << line.error;
      EXPECT_FALSE(line.rig.has_value()) << c.value;
      // The checks below read line.rig, which is empty after an error.
      continue;
    }
    EXPECT_EQ(line.error, "") << c.value;
    // Must stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(line.rig.has_value()) << c.value;
    EXPECT_EQ(line.rig->host, c.host);
    EXPECT_EQ(line.rig->port, c.port);
    // Parsing the rig address must leave the port given before it untouched.
    EXPECT_EQ(PortOf(line), "loopback");
  }
  EXPECT_EQ(ParseCommandLine({"--rig=localhost:4540"}).rig->port, "4540");
}

TEST(CommandLine, UsageShowsTheRigAndTheSerialSyntax) {
  const std::string usage = CommandLineUsage();
  // Looks for fragments only, so the text around them can be reworded without touching the test.
  for (const char* part : {"--rig HOST[:PORT]", "serial:DEVICE[,key=dtr|rts]", "in=cts|dsr|dcd", "dialout"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace didada
