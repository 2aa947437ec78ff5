/*
 * Checks what WavReader delivers from files it accepts and how it turns down the rest. The
 * accepted files are written to a temporary folder and read back in small chunks, which shows the
 * sample rate, the frame count and the mixing of stereo to mono. The refused ones come from a
 * table whose rows each create one unsuitable thing under the same path; opening it must fail with
 * a reason, and some rows also fix part of its wording.
 */
#include "audio/wav_reader.hpp"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "audio/cw_signal.hpp"
#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

// Reads until a call returns 0. The last chunk may be partly filled, so only the first `got`
// samples are kept: four frames come as 3, then 1, then 0.
std::vector<float> ReadAll(WavReader& reader) {
  std::vector<float> all;
  std::vector<float> chunk(3);  // small pieces, so the stereo buffer is reused
  while (const std::size_t got = reader.Read(chunk)) all.insert(all.end(), chunk.begin(), chunk.begin() + got);
  return all;
}

TEST(WavReaderTest, ReadsMonoPcmAndAveragesStereo) {
  testing::TempFolder folder;
  // These values are whole multiples of 1/32768, so 16-bit PCM holds them without rounding and the
  // comparison can be exact.
  testing::WriteWav(folder.path() / "mono.wav", {0.5f, -0.25f, 0.0f, 1.0f / 1024}, 8000);
  // The samples are interleaved, left then right: the first frame averages to (0.5 + 0.25) / 2 =
  // 0.375 and the second to (-1 + 0) / 2 = -0.5.
  testing::WriteWav(folder.path() / "stereo.wav", {0.5f, 0.25f, -1.0f, 0.0f, 0.125f, 0.125f, 0.0f, 1.0f}, 44100, 2,
                    SF_FORMAT_FLOAT);

  auto mono = *WavReader::Open(folder.path() / "mono.wav");
  EXPECT_EQ(mono->SampleRate(), 8000);
  EXPECT_EQ(mono->Frames(), 4);
  EXPECT_THAT(ReadAll(*mono), ElementsAre(0.5f, -0.25f, 0.0f, 1.0f / 1024));

  auto stereo = *WavReader::Open(folder.path() / "stereo.wav");
  EXPECT_EQ(stereo->SampleRate(), 44100);
  EXPECT_THAT(ReadAll(*stereo), ElementsAre(FloatNear(0.375f, 1e-6), FloatNear(-0.5f, 1e-6), FloatNear(0.125f, 1e-6),
                                            FloatNear(0.5f, 1e-6)));
}

struct RefusedCase {
  const char* name;
  void (*make)(const std::filesystem::path& file);
  const char* reasonFragment = "";  // UTF-8; the cause the operator is told, where it matters
};

const RefusedCase kRefused[] = {
    {"missing", [](const std::filesystem::path&) {}, "нет такого файла"},
    // Refused at once rather than waiting for a writer.
    {"named_pipe", [](const std::filesystem::path& file) { ::mkfifo(file.c_str(), 0600); }, "не обычный файл"},
    {"folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }, "не обычный файл"},
    {"text", [](const std::filesystem::path& file) { std::ofstream(file) << "mark 60ms\nspace 60ms\n"; },
     "это не WAV-файл"},
    {"truncated_header", [](const std::filesystem::path& file) { std::ofstream(file) << "RIFF\x10\0\0\0WAVEfmt "; }},
    {"rate_96_khz",
     [](const std::filesystem::path& file) {
       testing::WriteWav(file, {0.1f, 0.2f}, 96000);
     }},
    {"rate_4_khz",
     [](const std::filesystem::path& file) {
       testing::WriteWav(file, {0.1f, 0.2f}, 4000);
     }},
    {"three_channels",
     [](const std::filesystem::path& file) {
       testing::WriteWav(file, {0, 0, 0}, 8000, 3);
     }},
    {"pcm_24_bit",
     [](const std::filesystem::path& file) { testing::WriteWav(file, {0.1f}, 8000, 1, SF_FORMAT_PCM_24); }},
    {"flac",
     [](const std::filesystem::path& file) {
       // Rate, channels and sample width are ones the reader takes in a WAV file, so only the
       // container can be the cause of the refusal.
       SF_INFO info{};
       info.samplerate = 8000;
       info.channels = 1;
       info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
       SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
       const float one = 0.5f;
       sf_writef_float(sound, &one, 1);
       // Closing completes the file, which has to happen before the reader opens it.
       sf_close(sound);
     }},
};

class WavRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WavRefusedTest, IsAClearError) {
  testing::TempFolder folder;
  // Every row uses the .wav name, so the refusal has to come from what is at the path and not from
  // its extension.
  const auto file = folder.path() / "input.wav";
  GetParam().make(file);
  const auto opened = WavReader::Open(file);
  ASSERT_FALSE(opened.ok());
  const std::string reason = testing::U(opened.error().reason);
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason.find(GetParam().reasonFragment), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Files, WavRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace didada
