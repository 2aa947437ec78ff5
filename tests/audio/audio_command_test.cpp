// The audio subcommand of the real didada-cli binary.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "audio/cw_signal.hpp"
#include "support/run_cli.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

// Puts "audio" in front of the arguments and runs the built binary; args is a by-value copy, so
// the caller's list stays as it was. The tests here write a WAV into a temporary folder, run the
// command on it through this helper, and compare exit status, stdout and stderr.
testing::CliResult RunAudio(const testing::TempFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), "audio");
  return testing::RunCli(DIDADA_CLI_PATH, folder, args);
}

TEST(AudioCommandTest, PrintsTheReceivedTextsInUtf8) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  testing::WriteWav(folder.path() / "cq.wav", signal.Render("VVV VVV CQ DE UA3ABC K"), signal.rate);
  const testing::CliResult result = RunAudio(folder, {"--lang", "en", (folder.path() / "cq.wav").string()});
  EXPECT_EQ(result.status, 0) << result.err;
  // Each word is printed between its own pair of underscores, so two of them meet between
  // neighbouring words.
  EXPECT_EQ(result.out, "_VVV__VVV__CQ__DE__UA3ABC__K_\n");
  // The keyed-line receiver settles on the first letters.
  const testing::CliResult receiver =
      RunAudio(folder, {"--receiver", "--lang", "en", (folder.path() / "cq.wav").string()});
  // Only the end is compared, which leaves room for a misread first VVV.
  EXPECT_TRUE(receiver.out.ends_with("VVV__CQ__DE__UA3ABC__K_\n")) << receiver.out;

  // Without --lang the same keying comes out in Cyrillic: V as Ж, C as Ц, Q as Щ.
  const testing::CliResult russian = RunAudio(folder, {(folder.path() / "cq.wav").string()});
  EXPECT_EQ(russian.out, "_ЖЖЖ__ЖЖЖ__ЦЩ__ДЕ__УА3АБЦ__К_\n");
}

TEST(AudioCommandTest, AnOverInNoiseIsReceivedFromItsFirstElement) {
  // No tuning word: the call sign starts the over, and the pitch is found only while it is keyed.
  // A strong signal's first dots are no crash either.
  testing::TempFolder folder;
  for (const double snrDb : {20.0, 6.0, 0.0}) {
    for (const double unitSeconds : {0.055, 0.04}) {
      testing::CwSignal signal;
      signal.snrDb = snrDb;
      signal.unitSeconds = unitSeconds;
      signal.leadSeconds = 1.3;
      testing::WriteWav(folder.path() / "over.wav", signal.Render("UA3ABC DE DL1XYZ K"), signal.rate);
      const testing::CliResult result = RunAudio(folder, {"--lang", "en", (folder.path() / "over.wav").string()});
      EXPECT_EQ(result.out, "_UA3ABC__DE__DL1XYZ__K_\n") << snrDb << " dB, unit " << unitSeconds;
    }
  }
}

// Behind a receiver's CW filter the band above and below its passband is silent: the noise the
// tone stands out of is the passband's, so the over is received whole and a minute of the
// filtered noise gives no characters. (Against the band's median, which lay where the filter
// passes nothing, the passband's noise stood out like tones and was decoded as letters.)
TEST(AudioCommandTest, ThroughACwFilterTheOverIsReceivedWholeAndTheNoiseGivesNothing) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  signal.snrDb = 0;
  signal.unitSeconds = 0.055;
  signal.leadSeconds = 1.3;
  signal.cwFilter = true;
  testing::WriteWav(folder.path() / "over.wav", signal.Render("UA3ABC DE DL1XYZ K"), signal.rate);
  EXPECT_EQ(RunAudio(folder, {"--lang", "en", (folder.path() / "over.wav").string()}).out, "_UA3ABC__DE__DL1XYZ__K_\n");
  signal.leadSeconds = 30;
  testing::WriteWav(folder.path() / "noise.wav", signal.Render(""), signal.rate);
  EXPECT_EQ(RunAudio(folder, {(folder.path() / "noise.wav").string()}).out, "");
}

TEST(AudioCommandTest, AMinuteOfNoiseGivesNoCharacters) {
  testing::TempFolder folder;
  testing::CwSignal noise;
  // Any value below 100 turns the noise on; at the default of 100 the file would be pure silence.
  noise.snrDb = 0;
  noise.leadSeconds = 30;  // before and after no text: a minute
  testing::WriteWav(folder.path() / "noise.wav", noise.Render(""), noise.rate);
  const std::string wav = (folder.path() / "noise.wav").string();
  EXPECT_EQ(RunAudio(folder, {wav}).out, "");
}

TEST(AudioCommandTest, AnOptionItCannotUseExitsTwo) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  testing::WriteWav(folder.path() / "e.wav", signal.Render("EE"), signal.rate);
  const std::string wav = (folder.path() / "e.wav").string();
  // The recording is a valid WAV and the option at fault comes first, because the loop looks for
  // args[0] in the error text.
  const std::vector<std::string> cases[] = {
      {"--squelch", "loud", wav}, {"--squelch", "-3", wav}, {"--regenerate", wav}, {"--hard", "--receiver", wav}};
  for (const std::vector<std::string>& args : cases) {
    const testing::CliResult result = RunAudio(folder, args);
    EXPECT_EQ(result.status, 2) << args[0];
    EXPECT_EQ(result.out, "") << args[0];
    EXPECT_NE(result.err.find(args[0]), std::string::npos) << result.err;
  }
}

TEST(AudioCommandTest, AFileThatIsNoWavItCanReadExitsTwo) {
  testing::TempFolder folder;
  // The name ends in .wav but the content is plain text, so the extension alone must not be
  // enough.
  const auto text = folder.Write("timing.wav", "mark 60ms\n");
  const std::vector<std::string> cases[] = {
      {text.string()}, {(folder.path() / "missing.wav").string()}, {}, {"--pitch", "90", text.string()}};
  for (const std::vector<std::string>& args : cases) {
    const testing::CliResult result = RunAudio(folder, args);
    // back() on an empty vector is undefined, so the case without arguments needs its own label.
    const std::string shown = args.empty() ? "(none)" : args.back();
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_NE(result.err.find("didada-cli audio: "), std::string::npos) << shown << ": " << result.err;
  }
}

}  // namespace
}  // namespace didada
