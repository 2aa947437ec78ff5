#include "station/command_line.hpp"

#include <gtest/gtest.h>

namespace didada {
namespace {

using Args = std::vector<std::string>;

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
  EXPECT_EQ(line.port, "replay:a.txt");
  EXPECT_EQ(*line.dataDir, "/tmp/d");
  EXPECT_EQ(line.keyLog, "k.log");
  EXPECT_EQ(ParseCommandLine({"--data-dir", "Станция"}).dataDir, "Станция");
  EXPECT_EQ(ParseCommandLine({"--port=a=b"}).port, "a=b");

  const CommandLine none = ParseCommandLine({});
  EXPECT_EQ(none.port, "/dev/parport0");
  EXPECT_FALSE(none.dataDir.has_value());
  EXPECT_EQ(none.keyLog, "");
  EXPECT_FALSE(none.showHelp || none.showVersion);
  EXPECT_TRUE(ParseCommandLine({"--help"}).showHelp);
  EXPECT_TRUE(ParseCommandLine({"-h"}).showHelp);
  EXPECT_TRUE(ParseCommandLine({"--version"}).showVersion);
}

TEST(CommandLine, WhatCannotBeFollowedIsAnErrorNamingTheArgument) {
  struct Case {
    Args args;
    const char* error;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
}

}  // namespace
}  // namespace didada
