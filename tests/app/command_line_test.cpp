// Command-line parsing of the station program; QtTest so it runs with the window tests.
#include "app/command_line.hpp"

#include <QTest>

namespace didada {

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // The switch counts by position and exact spelling: arguments after it change nothing, while a
  // capital letter or an argument before it, even an unknown one, turns it off.
  void infoSwitchOnlyAsTheExactFirstArgument() {
    QVERIFY(ParseCommandLine({"/i"}).showBuildInfo);
    QVERIFY(ParseCommandLine({"/i", "--port", "loopback"}).showBuildInfo);
    QVERIFY(!ParseCommandLine({"/I"}).showBuildInfo);
    QVERIFY(!ParseCommandLine({"--port", "loopback", "/i"}).showBuildInfo);
    QVERIFY(!ParseCommandLine({"x", "/i"}).showBuildInfo);
    QVERIFY(!ParseCommandLine({}).showBuildInfo);
  }

  void optionsAndIgnoredArguments() {
    // Mixes both spellings, a value as the next argument and one after an equals sign, with a
    // stray word and an unknown switch, which are skipped without turning on the help.
    const CommandLine line =
        ParseCommandLine({"whatever", "--port", "replay:a.txt", "--data-dir", "/tmp/d", "--key-log=k.log", "-x"});
    QCOMPARE(line.port, std::string("replay:a.txt"));
    QCOMPARE(*line.dataDir, std::string("/tmp/d"));
    QCOMPARE(line.keyLog, std::string("k.log"));
    QVERIFY(!line.showHelp);
    QCOMPARE(ParseCommandLine({}).port, std::string("/dev/parport0"));
    QVERIFY(!ParseCommandLine({}).dataDir.has_value());
    QVERIFY(ParseCommandLine({"--help"}).showHelp);
    QCOMPARE(ParseCommandLine({"--port"}).port, std::string("/dev/parport0"));  // no value: ignored
  }
};

}  // namespace didada

// Parsing needs no window system, so no GUI application is created.
QTEST_GUILESS_MAIN(didada::CommandLineTest)
#include "command_line_test.moc"
