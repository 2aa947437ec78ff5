#include "audio/spectrum_tap.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/cw_signal.hpp"
#include "audio/spectrum_monitor.hpp"

namespace didada {
namespace {

std::vector<float> Sine(double hz, double amplitude, int rate, std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return samples;
}

std::size_t PeakBin(const SpectrumFrame& frame) {
  return static_cast<std::size_t>(std::max_element(frame.db.begin(), frame.db.begin() + frame.bins) - frame.db.begin());
}

struct ToneCase {
  int rate;
  double hz;
  double amplitude;
};

class SpectrumTapToneTest : public ::testing::TestWithParam<ToneCase> {};

// A tone lands in its own bin at its own level, whatever the sound card's rate, and the frame
// reaches past the CW range.
TEST_P(SpectrumTapToneTest, ATonePeaksInItsBinAtItsLevel) {
  const ToneCase tone = GetParam();
  SpectrumTap tap(tone.rate);
  SpectrumFrame frame;
  tap.Push(Sine(tone.hz, tone.amplitude, tone.rate, static_cast<std::size_t>(tone.rate)), {});
  ASSERT_TRUE(tap.Take(frame));
  EXPECT_GE(static_cast<double>(frame.bins - 1) * frame.binHz, SpectrumFrame::kTopHz);
  EXPECT_LE(frame.binHz, 20.0);
  EXPECT_NEAR(static_cast<double>(PeakBin(frame)) * frame.binHz, tone.hz, frame.binHz / 2 + 1e-9);
  // The Hann window loses at most 1.5 dB between bins.
  EXPECT_NEAR(frame.db[PeakBin(frame)], 20 * std::log10(tone.amplitude), 1.5);
  // Far from the tone the window's leakage is gone.
  const auto far = static_cast<std::size_t>(std::lround((tone.hz > 800 ? tone.hz - 400 : tone.hz + 400) / frame.binHz));
  EXPECT_LT(frame.db[far], frame.db[PeakBin(frame)] - 60);
}

INSTANTIATE_TEST_SUITE_P(Rates, SpectrumTapToneTest,
                         ::testing::Values(ToneCase{8000, 650, 0.5}, ToneCase{8000, 1000, 0.05},
                                           ToneCase{11025, 437, 0.3}, ToneCase{48000, 700, 0.9},
                                           ToneCase{44100, 1180, 0.1}));

TEST(SpectrumTapTest, FramesComeAtTheirRateWithTheDetectorsLevelAndThreshold) {
  constexpr int kRate = 8000;
  SpectrumTap tap(kRate);
  SpectrumFrame frame;
  // Nothing until a whole window has come.
  tap.Push(std::vector<float>(tap.FftSize() - 1, 0.0f), {});
  EXPECT_FALSE(tap.Take(frame));

  ToneDetectorState state;
  state.pitchHz = 655;
  state.level = 0.8;
  state.threshold = 0.3;
  state.toneFound = true;
  state.keyDown = true;
  tap.Push(Sine(655, 0.5, kRate, 2 * kRate), state);
  ASSERT_TRUE(tap.Take(frame));
  EXPECT_EQ(frame.detector.pitchHz, 655);
  EXPECT_EQ(frame.detector.level, 0.8);
  EXPECT_EQ(frame.detector.threshold, 0.3);
  EXPECT_TRUE(frame.detector.keyDown);
  // Two seconds at about 15 a second; the reader got the newest, and only once.
  EXPECT_NEAR(static_cast<double>(frame.number), 2 * SpectrumTap::kFramesPerSecond, 2);
  EXPECT_FALSE(tap.Take(frame));
}

// The reader on another thread always gets whole frames, newest-first, never one twice.
TEST(SpectrumTapTest, AReaderOnAnotherThreadGetsWholeFramesInOrder) {
  constexpr int kRate = 8000;
  constexpr int kFrames = 400;
  SpectrumTap tap(kRate);
  const std::size_t hop = static_cast<std::size_t>(kRate / SpectrumTap::kFramesPerSecond);
  // After this, every push of a hop makes exactly one frame.
  tap.Push(std::vector<float>(tap.FftSize() > hop ? tap.FftSize() - hop : 0, 0.25f), {});
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<float> samples(hop);
    for (int i = 1; i <= kFrames; ++i) {
      std::fill(samples.begin(), samples.end(), static_cast<float>(i % 7) * 0.1f);
      ToneDetectorState state;
      state.level = i;  // each push makes exactly one frame: its number
      tap.Push(samples, state);
    }
    done.store(true);
  });
  std::uint64_t last = 0;
  int taken = 0;
  SpectrumFrame frame;
  for (bool finished = false; !finished;) {
    finished = done.load();  // one more look after the producer's last frame
    if (!tap.Take(frame)) continue;
    ++taken;
    EXPECT_EQ(static_cast<double>(frame.number), frame.detector.level);
    EXPECT_GT(frame.number, last);
    last = frame.number;
  }
  producer.join();
  EXPECT_EQ(last, static_cast<std::uint64_t>(kFrames));
  EXPECT_GT(taken, 0);
}

// A recording watched in real time: frames show its tone and the detector finds the pitch.
TEST(SpectrumMonitorTest, WatchesARecordingInRealTime) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "spectrum_monitor.wav";
  testing::CwSignal signal;
  signal.pitchHz = 720;
  signal.snrDb = 20;
  signal.leadSeconds = 0.1;
  testing::WriteWav(file, signal.Render("TEST TEST"), signal.rate);

  auto opened = SpectrumMonitor::OpenRecording(file);
  ASSERT_TRUE(opened.ok());
  SpectrumMonitor& monitor = **opened;
  SpectrumFrame frame;
  int frames = 0;
  bool found = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until && !found) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (!monitor.Take(frame)) continue;
    ++frames;
    found = frame.detector.toneFound && std::abs(frame.detector.pitchHz - 720) < 20 && frame.detector.threshold > 0;
  }
  EXPECT_TRUE(found) << frames << " frames, pitch " << frame.detector.pitchHz;
  std::filesystem::remove(file);
}

TEST(SpectrumMonitorTest, ARecordingItCannotReadSaysWhy) {
  auto opened = SpectrumMonitor::OpenRecording("no-such-recording.wav");
  ASSERT_FALSE(opened.ok());
  EXPECT_FALSE(opened.error().reason.empty());
}

}  // namespace
}  // namespace didada
