// Runs the real didada-cli binary: arguments in, one line and an exit status out.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/run_cli.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using Result = testing::CliResult;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and sees
// no files of another.
class Cli : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    return testing::RunCli(DIDADA_CLI_PATH, folder_, args, input);
  }

  testing::TempFolder folder_;
  // Initialised from folder_, so it has to stay declared after it.
  const std::filesystem::path& dir_ = folder_.path();
};

TEST_F(Cli, EachCommandPrintsOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // In a pattern a dot is 1, a dash 111, the gap inside a letter 0, and 000 follows each letter:
  // "мир" is 1110111 000, 101 000, 1011101 000. Between words there are seven zeros. The frequency
  // rows compute 300 / 20 - 0.5 = 14.5, and a multiplier of 0 prints an empty line.
  const Case cases[] = {
      {{"pattern", "мир"}, "11101110001010001011101000\n"},
      {{"pattern", "CQ DE"}, "111010111010001110111010111000000011101010001000\n"},
      {{"pattern", ":"}, "\n"},
      {{"decode", "__#$__"}, "_А_\n"},
      {{"decode", "--lang", "en", "__#$__"}, "_A_\n"},
      {{"decode", "__#$###__"}, "__Ждите__\n"},
      {{"translate", "--q", "_QRPP?_"}, "_Q.RPP?(Вы работаете мощностью до 1 вт?)_\n"},
      {{"translate", "--q", "--rl", "_PSE__QSY_"}, "_PSEQ.SY(Пожалуйста, уйдите с частоты)_\n"},
      {{"translate", "_CQ_"}, "_CQ_\n"},
      {{"translate", "--rl", "_CQ__CQ__DE_"}, "_Всем_всем__Всем_всем__От_\n"},
      {{"number", "3,5"}, "35\n"},
      {{"number", "-0.5"}, "-0.5\n"},
      {{"number", "ПЧ"}, "0\n"},
      {{"number", "2e3"}, "2000\n"},
      {{"gmt", "--local", "2024-01-01 01:15:20", "--tz", "-3"}, "31:12:2023__22:15:20\n"},
      {{"gmt", "--local", "2023-12-31 23:59:59"}, "31:12:2023__23:59:59\n"},
      {{"frequency", "300", "20", "-0.5"}, "14.5\n"},
      {{"frequency", "300", "2x0", "-0.5"}, "\n"},  // the multiplier field rejects "2x0" and keeps "0"
      {{"frequency", "0", "20", "-0.5"}, "-0.5\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << r.err;
    // The whole output is compared, newline included, so an extra line fails too.
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(Cli, BadInputExitsTwoWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"pattern", "caf\u00E9"},  // é has no Windows-1251 byte
      {"pattern"},
      {"decode", "--lang", "de", "__#__"},
      {"gmt", "--local", "2024-02-30 00:00:00"},
      {"gmt"},
      {"frequency", "many", "20", "0"},
      {"nonsense"},
      {"receive", "--q", "/no/such/file"},
      {"log", "import", "contacts.txt"},
      {"log", "frobnicate"},
  };
  for (const auto& args : cases) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(r.out.empty()) << args[0];
    // Must stop the test here: on an empty string find() gives npos and size() - 1 wraps round to
    // the same value, so the next check would pass.
    ASSERT_FALSE(r.err.empty()) << args[0];
    // The first newline is also the last character, which means exactly one finished line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // The message names the character by its code point, so the user can tell which one was refused.
  EXPECT_NE(Run({"pattern", "caf\u00E9"}).err.find("U+00E9"), std::string::npos);
}

TEST_F(Cli, EveryCommandAnswersHelp) {
  for (const char* command :
       {"pattern", "decode", "translate", "number", "receive", "gmt", "frequency", "settings", "journal", "log"}) {
    const Result r = Run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find("usage: didada-cli"), std::string::npos) << command;
  }
  EXPECT_EQ(Run({"--help"}).status, 0);
}

// ПАРИЖ at 100-pass units, letter gaps of 3 units and word gaps of 12, sent twice after a
// warm-up word: each ПАРИЖ arrives as a text of its own.
std::string ParisTimeline(int wordGapUnits) {
  // The Morse signs of П, А, Р, И and Ж in turn.
  const char* signs[] = {".--.", ".-", ".-.", "..", "...-"};
  std::string out = "# warm-up\nspace 5000\n";
  auto word = [&] {
    for (std::size_t s = 0; s < 5; ++s) {
      const std::string sign = signs[s];
      for (std::size_t e = 0; e < sign.size(); ++e) {
        out += "mark " + std::to_string(sign[e] == '.' ? 100 : 300) + "\n";
        if (e + 1 < sign.size()) out += "space 100\n";
      }
      // No letter gap after the last sign, since the caller's loop puts the word gap there.
      if (s + 1 < 5) out += "space 300\n";
    }
  };
  for (int i = 0; i < 3; ++i) {
    word();
    out += "space " + std::to_string(wordGapUnits * 100) + "\n";
  }
  // Comes on top of the last word gap: with 12 units the timeline ends in 1200 + 2000 passes of
  // silence, so the last word is closed as well.
  out += "space 2000\n";
  return out;
}

TEST_F(Cli, ReceiveDecodesATimeline) {
  const Result r = Run({"receive"}, ParisTimeline(12));
  ASSERT_EQ(r.status, 0) << r.err;
  // The first text after start is decoded during the warm-up; the next two are clean.
  const std::string tail = "_ПАРИЖ_\n_ПАРИЖ_\n";
  // A shorter output would make the subtraction below wrap, and substr would throw.
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;

  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the command reads it. A timeline from a file must decode just like one from standard input.
  std::ofstream(dir_ / "timeline.txt") << ParisTimeline(12);
  EXPECT_EQ(Run({"receive", (dir_ / "timeline.txt").string()}).out, r.out);
}

TEST_F(Cli, ReceiveReportsTheBadLine) {
  const Result r = Run({"receive"}, "mark 10\n\n# fine\nspace ten\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 4:"), std::string::npos) << r.err;
  EXPECT_EQ(Run({"receive"}, "mark 0\n").status, 2);
  EXPECT_EQ(Run({"receive"}, "buzz 10\n").status, 2);
}

// A run the loop could not step through in reasonable time is refused at once, with its line.
TEST_F(Cli, ReceiveRefusesATimelineTooLongToStepThrough) {
  for (const char* text : {"mark 10\nmark 18446744073709551615\n", "mark 10\nspace 99999999999999999999999\n",
                           "mark 10\nspace 999999990\nmark 11\n"}) {
    SCOPED_TRACE(text);
    const Result r = Run({"receive"}, text);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2:"), std::string::npos) << r.err;
  }
}

TEST_F(Cli, SettingsLoadPrintSave) {
  const auto file = dir_ / "settings.txt";
  // Written in binary so that the line ending reaches the command as it stands. The K= values
  // carry no names and are told apart by their order: call sign, general call, time zone,
  // intermediate frequency, multiplier.
  std::ofstream(file, std::ios::binary) << "K=R1ABC;K=CQ;F3=3;K=-3;K=8.865;K=20;F4=4;\r\n";
  // Nothing here creates the "out" folder, so saving has to create it.
  const Result r = Run({"settings", "--load", file.string(), "--save", (dir_ / "out" / "s.txt").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("CallSign\tR1ABC\nGeneralCall\tCQ\nTimeZone\t-3\nIntermediateFrequency\t8.865\n"))
      << r.out;
  EXPECT_NE(r.out.find("OscillatorMultiplier\t20\n"), std::string::npos);
  // The file says nothing of key 12, so its caption and text are the defaults.
  EXPECT_NE(r.out.find("KeyCaption12\tF12\nKeyText12\t12\n"), std::string::npos);
  EXPECT_EQ(testing::ReadFile(dir_ / "out" / "s.txt").substr(0, 12), "\xCC\xEE\xE9\xCF\xEE\xE7\xFB\xE2\xED\xEE\xE9=");

  // A missing settings file is no error: the command prints the defaults and exits with 0. For the
  // journal a missing file exits with 2.
  const Result defaults = Run({"settings", "--load", (dir_ / "missing.txt").string()});
  EXPECT_EQ(defaults.status, 0);
  EXPECT_EQ(defaults.out.substr(0, 22), "CallSign\t1\nGeneralCall");
}

TEST_F(Cli, JournalOpenPrintSave) {
  const auto file = dir_ / "journal.txt";
  // The journal holds one-byte Cyrillic letters and CRLF line ends. Printing turns them into UTF-8
  // and plain newlines, while the saved copy must match the original byte for byte.
  const std::string bytes = "C  7,0 \xCC\xc3\xf6 GMT\r\nB\r\nA\r\n";
  std::ofstream(file, std::ios::binary) << bytes;
  const Result r = Run({"journal", "--open", file.string(), "--save", (dir_ / "copy.txt").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "C  7,0 МГц GMT\nB\nA\n");
  EXPECT_EQ(testing::ReadFile(dir_ / "copy.txt"), bytes);
  EXPECT_EQ(Run({"journal", "--open", (dir_ / "missing.txt").string()}).status, 2);
}

// A file from another program in, out in both forms and into a second log: the same contacts.
TEST_F(Cli, LogImportListExportAndBackIn) {
  const std::string fixtures = DIDADA_LOG_FIXTURES;
  const std::string first = (dir_ / "first").string();
  const std::string second = (dir_ / "second").string();
  Result imported = Run({"log", "import", fixtures + "/spec_examples.adi", "--data-dir", first});
  // Refused records do not fail the import: the good ones are added, the status stays 0, and
  // standard error gives the file and line of the bad one.
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "added 3, skipped as duplicates 0, refused 2\n");
  EXPECT_NE(imported.err.find("spec_examples.adi:31: QSO_DATE 20111399"), std::string::npos) << imported.err;
  // Importing the same file again adds nothing, because the three contacts are recognised as
  // already in the log.
  imported = Run({"log", "import", fixtures + "/spec_examples.adi", "--data-dir", first});
  EXPECT_EQ(imported.out, "added 0, skipped as duplicates 3, refused 2\n");

  const Result list = Run({"log", "list", "--data-dir", first});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out,
            "1990-06-20 15:23:00 VK9NS - 20m - -\n"
            "2010-10-22 01:11:30 ON4UN 7.02512 40m 579 559\n"
            "2011-11-22 02:15:00 WN4AZY - 80m - -\n");
  for (const char* file : {"out.adi", "out.adx"}) {
    const std::string path = (dir_ / file).string();
    EXPECT_EQ(Run({"log", "export", path, "--data-dir", first}).out, "exported 3 contacts to " + path + "\n");
    // The file name becomes part of the folder name, so each format goes into an empty log of its
    // own. With a shared one the second import would report three duplicates.
    const std::string into = second + file;
    EXPECT_EQ(Run({"log", "import", path, "--data-dir", into}).out, "added 3, skipped as duplicates 0, refused 0\n");
    EXPECT_EQ(Run({"log", "list", "--data-dir", into}).out, list.out) << file;
  }
  // Import starts a log in a folder that is not there yet, but list refuses one.
  const Result none = Run({"log", "list", "--data-dir", (dir_ / "none").string()});
  EXPECT_EQ(none.status, 2);
}

}  // namespace
}  // namespace didada
