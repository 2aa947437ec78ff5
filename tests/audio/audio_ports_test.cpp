// The audio front end's ports: the recording replayed on the loop's clock, the split of input
// and key line, the --port values, and the sidetone's timing.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "audio/cw_signal.hpp"
#include "audio/open_audio_port.hpp"
#include "audio/sidetone_port.hpp"
#include "audio/sidetone_renderer.hpp"
#include "audio/wav_port.hpp"
#include "port/no_access_port.hpp"
#include "port/split_port.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using std::chrono::steady_clock;

// Records what the station wrote to its key line.
class RecordingPort final : public Port {
 public:
  explicit RecordingPort(std::vector<bool>& writes) : writes_(writes) {}
  void SetKeyingLine(bool keyDown) override { writes_.push_back(keyDown); }
  std::optional<LineLevels> ReadLevels() override { return LineLevels{false, true}; }

 private:
  std::vector<bool>& writes_;
};

std::unique_ptr<WavPort> OpenDecoded(const std::filesystem::path& file) {
  auto opened = WavPort::Open(file);
  auto port = std::move(*opened);
  while (!port->Decoded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

TEST(WavPortTest, ReplaysTheEdgesOnTheLoopsClockFromItsStart) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  signal.leadSeconds = 1;
  constexpr std::string_view kText = "PARIS EE";
  testing::WriteWav(folder.path() / "e.wav", signal.Render(kText), signal.rate);
  auto port = OpenDecoded(folder.path() / "e.wav");

  EXPECT_FALSE(port->NextTimedLevels(std::numeric_limits<std::int64_t>::max())) << "before the start";
  const std::int64_t startNs = 5'000'000'000;
  port->OnLoopStart(steady_clock::time_point(std::chrono::nanoseconds(startNs)));
  EXPECT_FALSE(port->Polled());
  const auto idle = port->NextTimedLevels(startNs);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->levels, LineLevels{});
  EXPECT_FALSE(port->NextTimedLevels(startNs + 900'000'000)) << "the signal begins at 1 s";

  // The keyed edges, from the station's own key pattern, 60 ms a unit after 1 s of silence.
  const std::string pattern = MakeKeyPattern(kText);
  std::vector<TimedLevels> keyed;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (i == 0 || pattern[i] != pattern[i - 1]) {
      keyed.push_back(
          {startNs + 1'000'000'000 + static_cast<std::int64_t>(i) * 60'000'000, LineLevels{pattern[i] == '1', false}});
    }
  }
  std::vector<TimedLevels> replayed;
  while (const auto edge = port->NextTimedLevels(std::numeric_limits<std::int64_t>::max())) replayed.push_back(*edge);
  ASSERT_EQ(replayed.size(), keyed.size());
  // Once the detector has settled on the signal (the last word), every edge lies within 2 ms
  // of the keyed one.
  for (std::size_t i = keyed.size() - 4; i < keyed.size(); ++i) {
    EXPECT_EQ(replayed[i].levels, keyed[i].levels) << i;
    EXPECT_NEAR(static_cast<double>(replayed[i].timeNs), static_cast<double>(keyed[i].timeNs), 2e6) << i;
  }
  for (std::size_t i = 1; i < replayed.size(); ++i) EXPECT_GT(replayed[i].timeNs, replayed[i - 1].timeNs) << i;
}

// A recording longer than the feed's ring of envelope points holds: "EE" between 40 s of silence
// each side.
struct LongRecording {
  LongRecording() {
    signal.leadSeconds = 40;
    samples = signal.Render("EE");
    testing::WriteWav(file, samples, signal.rate);
  }
  double Seconds() const { return static_cast<double>(samples.size()) / signal.rate; }

  testing::TempFolder folder;
  testing::CwSignal signal;
  std::vector<float> samples;
  std::filesystem::path file = folder.path() / "long.wav";
};

bool DecodedWithin(const WavPort& port, std::chrono::milliseconds limit) {
  const auto start = steady_clock::now();
  while (!port.Decoded() && steady_clock::now() - start < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return port.Decoded();
}

TEST(WavPortTest, StopsItsDetectorWhenDestroyedEarly) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  signal.rate = 48000;
  testing::WriteWav(folder.path() / "long.wav", signal.Render("PARIS PARIS PARIS PARIS PARIS"), signal.rate);
  const auto start = steady_clock::now();
  { auto port = *WavPort::Open(folder.path() / "long.wav"); }
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));

  // Waiting for a decoder that takes nothing: the wait ends with the port.
  const LongRecording recording;
  auto waiting = *WavPort::Open(recording.file, {}, EnvelopeTaker::Decoder);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto closing = steady_clock::now();
  waiting.reset();
  EXPECT_LT(steady_clock::now() - closing, std::chrono::seconds(5));
}

TEST(WavPortTest, HandsItsWholeEnvelopeToADecoderThatAttachesAfterThePort) {
  const LongRecording recording;
  // The station opens the port, then makes its decoder; by then the detector is far ahead.
  struct Case {
    const char* name;
    std::chrono::milliseconds decoderAfter;
  };
  for (const Case& c :
       {Case{"at once", std::chrono::milliseconds(0)}, Case{"after the port", std::chrono::milliseconds(300)}}) {
    SCOPED_TRACE(c.name);
    RunningSpectrum running;
    PortOpenResult opened =
        OpenSoundPort(SoundSpec{SoundKind::Recording, recording.file.string()}, {}, &running, {}, SoundDecode{});
    ASSERT_FALSE(opened.error);
    ASSERT_NE(running.feed, nullptr);
    DecodeFeed& feed = *running.feed;
    std::this_thread::sleep_for(c.decoderAfter);
    feed.WantEnvelope(true);  // what the station's SoundDecoder does
    std::vector<EnvelopePoint> points;
    const auto whole = static_cast<std::int64_t>(recording.samples.size());
    const auto start = steady_clock::now();
    while (steady_clock::now() - start < std::chrono::seconds(20)) {
      // The settled sample is published after the points up to it.
      const bool settled = feed.SettledSample() == whole;
      while (const auto point = feed.PeekEnvelope()) {
        // A point earlier than the last replaces the ones from its time on (the pitch found anew).
        while (!points.empty() && points.back().seconds >= point->seconds) points.pop_back();
        points.push_back(*point);
        feed.PopEnvelope();
      }
      if (settled) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(feed.SettledSample(), whole);
    ASSERT_FALSE(points.empty());
    double widest = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
      widest = std::max(widest, points[i].seconds - points[i - 1].seconds);
    EXPECT_LT(widest, 0.005) << "a gap in the envelope";
    EXPECT_LT(points.front().seconds, 0.1);
    EXPECT_NEAR(points.back().seconds, recording.Seconds(), 0.2);
    // The first dot (40.00-40.06 s) stands far above the silence before it.
    const auto at = [&](double seconds) {
      return std::lower_bound(points.begin(), points.end(), seconds,
                              [](const EnvelopePoint& p, double t) { return p.seconds < t; })
          ->level;
    };
    EXPECT_GT(at(40.03), 10 * at(39.5));
  }
}

TEST(WavPortTest, NeverWaitsForADecoderWhenNoneTakesTheEnvelopeOrTheEdgesWouldBeLate) {
  const LongRecording recording;
  // Nobody takes the envelope: the port decodes the whole file regardless.
  EXPECT_TRUE(DecodedWithin(**WavPort::Open(recording.file), std::chrono::seconds(10)));

  // A decoder was promised but takes nothing: before the loop starts the detector waits for it.
  auto waiting = *WavPort::Open(recording.file, {}, EnvelopeTaker::Decoder);
  EXPECT_FALSE(DecodedWithin(*waiting, std::chrono::milliseconds(500)));

  // Playing, past the end already: waiting would hold back edges that are due, so the detector
  // drops the points and the worker gets every edge, as from a port nobody waits for.
  const auto start = steady_clock::now() - std::chrono::minutes(2);
  const auto edgesFrom = [&](WavPort& port) {
    port.OnLoopStart(start);
    EXPECT_TRUE(DecodedWithin(port, std::chrono::seconds(10)));
    std::vector<std::pair<std::int64_t, bool>> edges;
    while (const auto edge = port.NextTimedLevels(std::numeric_limits<std::int64_t>::max())) {
      edges.emplace_back(edge->timeNs, edge->levels.signal);
    }
    return edges;
  };
  const auto playing = edgesFrom(**WavPort::Open(recording.file, {}, EnvelopeTaker::Decoder));
  EXPECT_GT(playing.size(), 2u) << "the idle line and a mark at least";
  EXPECT_EQ(playing, edgesFrom(**WavPort::Open(recording.file)));
}

TEST(OpenAudioPortTest, KeysThroughThePortAfterThePlus) {
  testing::TempFolder folder;
  testing::CwSignal signal;
  const auto file = folder.path() / "a+b.wav";
  testing::WriteWav(file, signal.Render("E"), signal.rate);
  const auto chosen = ParsePortSpec("wav:" + file.string() + "+loopback");
  ASSERT_TRUE(chosen.ok());
  PortOpenResult opened = OpenStationPort(*chosen, {});
  ASSERT_FALSE(opened.error);
  opened.port->SetKeyingLine(true);
  EXPECT_FALSE(opened.port->ReadLevels()) << "the input is the recording's, not the key port's";
  EXPECT_FALSE(opened.port->Polled());

  std::vector<bool> writes;
  SplitPort split(std::make_unique<NoAccessPort>(), std::make_unique<RecordingPort>(writes));
  split.SetKeyingLine(true);
  split.SetKeyingLine(false);
  EXPECT_EQ(writes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(split.ReadLevels()) << "the key port's own input is not read";
}

TEST(OpenAudioPortTest, AFileItCannotReadIsReportedAndThePortStillWorks) {
  testing::TempFolder folder;
  const auto text = folder.Write("timing.wav", "mark 60ms\n");
  for (const std::string& file : {text.string(), (folder.path() / "no").string()}) {
    PortOpenResult opened = OpenSoundPort(SoundSpec{SoundKind::Recording, file});
    ASSERT_TRUE(opened.error) << file;
    EXPECT_EQ(opened.error->kind, PortErrorKind::ReplayFile) << file;
    ASSERT_TRUE(opened.port) << file;
    opened.port->SetKeyingLine(true);
    EXPECT_FALSE(opened.port->ReadLevels()) << file;
  }
}

// Sample n of an 8 kHz renderer with no delay, anchored at time 0, plays the keying of n × 125 µs.
std::vector<float> RenderKeying(const std::vector<KeyChange>& changes, std::size_t samples, bool enabled = true) {
  SidetoneRenderer renderer(8000, 0);
  renderer.SetPitch(1000);
  renderer.SetLevel(0.5);
  renderer.SetEnabled(enabled);
  for (const KeyChange& change : changes) renderer.OnKey(change);
  std::vector<float> out(samples);
  // Two buffers, the second callback on time: the sample clock goes on without a jump.
  renderer.Render(std::span<float>(out).first(samples / 2), 0);
  renderer.Render(std::span<float>(out).subspan(samples / 2), static_cast<std::int64_t>(samples / 2) * 125'000);
  return out;
}

TEST(SidetoneTest, FollowsTheKeyToTheSampleWithRaisedCosineEdges) {
  // Key down at 10 ms (sample 80), up at 70 ms (sample 560).
  const std::vector<float> out = RenderKeying({{10'000'000, true}, {70'000'000, false}}, 800);
  for (std::size_t i = 0; i < 80; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_NE(out[81], 0.0f);
  // The 5 ms edge is 40 samples; the envelope of 1 kHz (8 samples a cycle) is its peak over
  // each cycle.
  const auto peak = [&](std::size_t from) {
    float most = 0;
    for (std::size_t i = from; i < from + 8; ++i) most = std::max(most, std::abs(out[i]));
    return most;
  };
  EXPECT_LT(peak(80), 0.05f);
  EXPECT_NEAR(peak(96), 0.25f, 0.08f);  // half way up the edge: half the level
  EXPECT_NEAR(peak(200), 0.5f, 0.01f);
  EXPECT_NEAR(peak(540), 0.5f, 0.01f);
  EXPECT_NEAR(peak(576), 0.25f, 0.08f);
  for (std::size_t i = 600; i < 800; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(SidetoneTest, SwitchedOffIsSilentAndResumesOnTime) {
  const std::vector<float> off = RenderKeying({{10'000'000, true}}, 400, false);
  for (const float x : off) ASSERT_EQ(x, 0.0f);
}

TEST(SidetoneTest, ALateDitKeepsItsLengthAndLaterKeyingIsOnTimeAgain) {
  SidetoneRenderer renderer(8000, 0);
  renderer.SetPitch(1000);
  std::vector<float> out(800);
  renderer.Render(std::span<float>(out).first(80), 0);  // 0..10 ms rendered with the key up
  // A 4 ms dit keyed at 2 ms reaches the renderer only after its samples went out; later an
  // element keyed on time at 60..70 ms.
  renderer.OnKey({2'000'000, true});
  renderer.OnKey({6'000'000, false});
  renderer.Render(std::span<float>(out).subspan(80, 320), 10'000'000);
  renderer.OnKey({60'000'000, true});
  renderer.OnKey({70'000'000, false});
  renderer.Render(std::span<float>(out).subspan(400), 50'000'000);
  const auto sounding = [&](std::size_t from, std::size_t to) {
    return std::any_of(out.begin() + from, out.begin() + to, [](float x) { return x != 0.0f; });
  };
  // The dit sounds from 10 ms for its 4 ms (32 samples), then its 5 ms fall (40 samples).
  EXPECT_TRUE(sounding(81, 90));
  EXPECT_GT(std::abs(out[80 + 31]), std::abs(out[80 + 50]));
  EXPECT_FALSE(sounding(80 + 32 + 40, 480));
  EXPECT_TRUE(sounding(481, 490));
  EXPECT_FALSE(sounding(560 + 40, 800));
}

TEST(SidetoneTest, ThePortSendsOnlyChangesOfTheLineWithTheirTime) {
  std::vector<bool> writes;
  SidetoneRenderer renderer(8000, 0);
  static std::int64_t now = 0;
  SidetonePort port(std::make_unique<RecordingPort>(writes), renderer, [] { return now; });
  for (const bool down : {true, true, true, false, false}) {
    now += 1'000'000;
    port.SetKeyingLine(down);
  }
  EXPECT_EQ(writes, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(port.ReadLevels(), (LineLevels{false, true}));
  // Down at 1 ms, up at 4 ms: 8 samples after the first edge's start the key is released.
  std::vector<float> out(80);
  renderer.SetPitch(1000);
  renderer.Render(out, 0);
  for (std::size_t i = 0; i < 8; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_NE(out[10], 0.0f);
  for (std::size_t i = 33 + 40; i < 80; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

}  // namespace
}  // namespace didada
