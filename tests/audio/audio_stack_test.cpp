// The real sound stack: the sidetone played through PortAudio into a PulseAudio null sink
// that this test starts in a private runtime folder, and decoded by the audio input port from
// the sink's monitor. Skipped, with the reason, where no sound server can start.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio/audio_input_port.hpp"
#include "audio/audio_inputs.hpp"
#include "audio/sidetone_port.hpp"
#include "port/no_access_port.hpp"
#include "support/null_sink_server.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using namespace std::chrono_literals;

std::int64_t NowNs() { return MonotonicNowNs(); }

struct InputCase {
  const char* name;
  const char* input;          // what follows audio:
  const char* defaultSource;  // the server's default source for the client
};

// Through the server's ALSA plugin as PortAudio lists it (the default source), and by the
// source's own name while the default is the silent sink's monitor.
const InputCase kInputs[] = {
    {"PluginDevice", "pulse", "didada_test.monitor"},
    {"SourceByName", "didada_test.monitor", "didada_quiet.monitor"},
};

class AudioStackTest : public ::testing::TestWithParam<InputCase> {};

TEST(AudioStackListTest, TheServersSourcesAreListedAndAnUnknownNameIsToldWhatThereIs) {
  testing::NullSinkServer server("didada_test", {"didada_quiet"});
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server could start here (pulseaudio -D with a null sink)";
  std::vector<std::string> names;
  const auto inputs = ListAudioInputs();
  ASSERT_TRUE(inputs.ok());
  for (const AudioInputChoice& choice : *inputs) names.push_back(choice.name);
  EXPECT_THAT(names, ::testing::IsSupersetOf({"didada_test.monitor", "didada_quiet.monitor"}));
  auto missing = AudioInputPort::Open("cw.monitor");
  ASSERT_FALSE(missing.ok());
  const PortError& error = missing.error();
  EXPECT_TRUE(error.missing);
  EXPECT_NE(error.reason.find("didada_test.monitor"), std::string::npos) << error.reason;
}

TEST_P(AudioStackTest, TheSidetoneIsDecodedFromTheNullSinksMonitor) {
  testing::NullSinkServer server("didada_test", {"didada_quiet"});
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server could start here (pulseaudio -D with a null sink)";
  setenv("PULSE_SOURCE", GetParam().defaultSource, 1);

  auto input = AudioInputPort::Open(GetParam().input);
  ASSERT_TRUE(input.ok()) << input.error().reason << " " << input.error().detail;
  auto& audio = **input;
  // A decoder weighing the envelope takes it beside the edges.
  audio.Feed().WantEnvelope(true);

  SidetoneSettings settings;
  settings.device = "pulse";
  settings.level = 0.5;
  SidetoneWrapResult keyed = WrapWithSidetone(std::make_unique<NoAccessPort>(), settings);
  ASSERT_TRUE(keyed.output) << keyed.warning;

  // Key "PARIS PARIS" at 60 ms a unit on the wall clock, as the keyer would; collect the
  // input port's edges as the worker would, every millisecond. Returns what went wrong, or
  // nothing.
  //
  // The first change is the idle line; then key-down and key-up in turn. The detector needs
  // the first word to find the new tone and settle on it; the second word must come out run
  // for run, each as long as keyed within a fifth of a unit (12 ms), far inside what the
  // receiver tells apart (1.73 units).
  const auto attempt = [&]() -> std::string {
    const std::string pattern = "000000000" + MakeKeyPattern("PARIS PARIS") + "0000000000000000";
    std::vector<TimedLevels> edges;
    const auto collect = [&] {
      while (const auto edge = audio.NextTimedLevels(NowNs())) edges.push_back(*edge);
    };
    std::vector<std::int64_t> keyedChanges;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t unit = 0; unit < pattern.size(); ++unit) {
      const bool down = pattern[unit] == '1';
      if (unit == 0 || pattern[unit] != pattern[unit - 1]) keyedChanges.push_back(NowNs());
      keyed.port->SetKeyingLine(down);
      while (std::chrono::steady_clock::now() < start + (unit + 1) * 60ms) {
        collect();
        std::this_thread::sleep_for(1ms);
      }
    }
    std::this_thread::sleep_for(500ms);
    collect();
    // The envelope came along without a gap, as the input's own samples did.
    double last = -1;
    double widest = 0;
    while (const auto point = audio.Feed().PeekEnvelope()) {
      if (last >= 0 && point->seconds > last) widest = std::max(widest, point->seconds - last);
      last = point->seconds;
      audio.Feed().PopEnvelope();
    }
    if (last < 0 || widest > 0.005) return "envelope: " + std::to_string(widest) + " s apart at most";

    std::string shown;
    for (std::size_t i = 1; i < edges.size(); ++i) {
      shown +=
          std::to_string((edges[i].timeNs - edges[i - 1].timeNs) / 1'000'000) + (edges[i].levels.signal ? "m " : "s ");
    }
    const std::size_t wordChanges = 2 * 14;  // PARIS: 14 elements
    if (edges.size() < wordChanges + 1) return "too few edges: " + shown;
    const std::size_t heardFrom = edges.size() - wordChanges;
    const std::size_t sentFrom = keyedChanges.size() - wordChanges;
    for (std::size_t i = 0; i < wordChanges; ++i) {
      if (edges[heardFrom + i].levels.signal != (i % 2 == 0)) return "edge " + std::to_string(i) + ": " + shown;
      if (i + 1 == wordChanges) break;
      const auto heard = edges[heardFrom + i + 1].timeNs - edges[heardFrom + i].timeNs;
      const auto sent = keyedChanges[sentFrom + i + 1] - keyedChanges[sentFrom + i];
      if (std::llabs(heard - sent) > 12'000'000) return "run " + std::to_string(i) + ": " + shown;
    }
    return {};
  };

  // A sound server on a machine busy with other work can drop a buffer now and then (heard as
  // a gap in a dash): the check passes when one of five keyings comes through clean.
  std::string failures;
  for (int round = 0; round < 5; ++round) {
    const std::string failure = attempt();
    if (failure.empty()) {
      // The same samples feed the tuning display: its newest frame shows the keyed pitch.
      SpectrumFrame frame;
      ASSERT_TRUE(audio.Spectrum().Take(frame));
      EXPECT_NEAR(frame.detector.pitchHz, settings.pitchHz, 30);
      return;
    }
    failures += failure + "\n";
  }
  ADD_FAILURE() << failures;
}

INSTANTIATE_TEST_SUITE_P(Inputs, AudioStackTest, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace didada
