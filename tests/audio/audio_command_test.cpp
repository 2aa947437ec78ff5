// The audio subcommand of the real didada-cli binary.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "audio/cw_signal.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result RunAudio(const testing::TempFolder& folder, const std::string& args) {
  const auto out = folder.path() / "stdout";
  const auto err = folder.path() / "stderr";
  const std::string command =
      std::string("'") + DIDADA_CLI_PATH + "' audio " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::ReadFile(out), testing::ReadFile(err)};
}

TEST(AudioCommandTest, PrintsTheReceivedTextsInUtf8) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  testing::WriteWav(folder.path() / "cq.wav", signal.Render("VVV VVV CQ DE UA3ABC K"), signal.rate);
  const Result result = RunAudio(folder, "--lang en '" + (folder.path() / "cq.wav").string() + "'");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("VVV__CQ__DE__UA3ABC__K_\n")) << result.out;

  const Result russian = RunAudio(folder, "'" + (folder.path() / "cq.wav").string() + "'");
  EXPECT_TRUE(russian.out.ends_with("ЖЖЖ__ЦЩ__ДЕ__УА3АБЦ__К_\n")) << russian.out;
}

TEST(AudioCommandTest, AFileThatIsNoWavItCanReadExitsTwo) {
  testing::TempFolder folder;
  const auto text = folder.Write("timing.wav", "mark 60ms\n");
  for (const std::string& args : {"'" + text.string() + "'", "'" + (folder.path() / "missing.wav").string() + "'",
                                  std::string(""), "--pitch 90 '" + text.string() + "'"}) {
    const Result result = RunAudio(folder, args);
    EXPECT_EQ(result.status, 2) << args;
    EXPECT_EQ(result.out, "") << args;
    EXPECT_NE(result.err.find("didada-cli audio: "), std::string::npos) << args << ": " << result.err;
  }
}

}  // namespace
}  // namespace didada
