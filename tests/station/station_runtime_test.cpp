// The station's port and worker without a window: the order things are made and go in, and a
// port change while the worker runs.
#include "station/station_runtime.hpp"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/cw_signal.hpp"
#include "loop/loop_clock.hpp"
#include "port/loopback_port.hpp"
#include "port/no_access_port.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

// Shows nothing and throws left-over journal entries away.
struct QuietView final : SilentView {
  bool AskPutBackJournal(std::size_t) override { return false; }
};

// What the fake ports saw, in order: "open NAME", "NAME gone, key up|down".
struct Events {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::atomic<int> keyDowns{0};  // over every port
  void Add(std::string line) {
    const std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> Take() {
    const std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

// A loopback that says when it goes and how its key line was left.
class WatchedPort final : public Port {
 public:
  WatchedPort(std::string name, Events& events) : name_(std::move(name)), events_(events) {}
  ~WatchedPort() override { events_.Add(name_ + " gone, key " + (down_.load() ? "down" : "up")); }
  void SetKeyingLine(bool keyDown) override {
    if (keyDown && !down_.load()) ++events_.keyDowns;
    down_.store(keyDown);
    loopback_.SetKeyingLine(keyDown);
  }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { loopback_.OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    return loopback_.NextTimedLevels(untilNs);
  }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override { return loopback_.OnPassTime(passTimeNs); }

 private:
  std::string name_;
  Events& events_;
  std::atomic<bool> down_{false};
  LoopbackPort loopback_;
};

struct RuntimeFixture {
  testing::TempFolder folder;
  QuietView view;
  StationCore core{view, folder.path()};
  Events events;

  // The fake opener: a replay value fails, everything else opens a watched port named by the
  // value.
  StationRuntime::Opener opener = [this](const PortSpec& chosen, const RuntimeOptions&, RunningSpectrum*) {
    const std::string name = FormatPortSpec(chosen);
    events.Add("open " + name);
    if (chosen.line && chosen.line->kind == LinePortKind::Replay) {
      return PortOpenResult{std::make_unique<NoAccessPort>(), PortError{name, "no", {}, PortErrorKind::ReplayFile}};
    }
    return PortOpenResult{std::make_unique<WatchedPort>(name, events), std::nullopt};
  };

  static void WaitForPasses(StationRuntime& runtime, std::uint64_t passes) {
    const std::uint64_t from = runtime.loop()->Heartbeat().load();
    while (runtime.loop()->Heartbeat().load() < from + passes) std::this_thread::yield();
  }
};

const PortSpec kFirst = LinePortOnly(LinePortKind::Parallel, "/dev/first");
const PortSpec kSecond = LinePortOnly(LinePortKind::Parallel, "/dev/second");

TEST(StationRuntimeThreaded, SwitchingReleasesTheOldPortKeyUpBeforeTheNewOneOpens) {
  RuntimeFixture f;
  StationRuntime runtime(f.core, {}, f.opener);
  EXPECT_FALSE(runtime.Open(kFirst));
  runtime.Start();
  f.WaitForPasses(runtime, 100);
  // The keyer sends while the port changes: the old line is left up all the same.
  f.core.SendTypedText("TEST");
  f.WaitForPasses(runtime, 2000);

  EXPECT_FALSE(runtime.SwitchPort(kSecond));
  EXPECT_TRUE(runtime.Running());
  EXPECT_EQ(runtime.portSpec(), kSecond);
  f.WaitForPasses(runtime, 100);  // a new loop runs on the new port
  EXPECT_EQ(f.events.Take(),
            (std::vector<std::string>{"open /dev/first", "/dev/first gone, key up", "open /dev/second"}));
}

TEST(StationRuntimeThreaded, APortThatFailsLeavesTheStationRunningWithoutAccess) {
  RuntimeFixture f;
  StationRuntime runtime(f.core, {}, f.opener);
  runtime.Open(kFirst);
  runtime.Start();
  const PortSpec missing = LinePortOnly(LinePortKind::Replay, "missing.txt");
  const std::optional<PortError> error = runtime.SwitchPort(missing);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->device, "replay:missing.txt");
  EXPECT_TRUE(runtime.Running());
  f.WaitForPasses(runtime, 100);
  EXPECT_EQ(runtime.portSpec(), missing);

  // No port at all, then a port again.
  EXPECT_FALSE(runtime.SwitchPort(std::nullopt));
  EXPECT_TRUE(runtime.Running());
  EXPECT_FALSE(runtime.SwitchPort(kSecond));
  f.WaitForPasses(runtime, 100);
  EXPECT_EQ(f.events.Take(), (std::vector<std::string>{"open /dev/first", "/dev/first gone, key up",
                                                       "open replay:missing.txt", "open /dev/second"}));
}

TEST(StationRuntimeThreaded, StopsAndStartsAgainAndGoesWithItsPort) {
  RuntimeFixture f;
  {
    StationRuntime runtime(f.core, {}, f.opener);
    // Before Start the port may change without a worker; Start then runs on the last one.
    runtime.Open(kFirst);
    runtime.SwitchPort(kSecond);
    EXPECT_FALSE(runtime.Running());
    runtime.Start();
    f.WaitForPasses(runtime, 100);
    runtime.Stop();
    EXPECT_FALSE(runtime.Running());
    const std::uint64_t stopped = runtime.loop()->Heartbeat().load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(runtime.loop()->Heartbeat().load(), stopped);
    runtime.Start();
    f.WaitForPasses(runtime, 100);
    f.core.SendTypedText("EEEEE");
    f.WaitForPasses(runtime, 500);
  }
  // The worker joined before the port went, and the port was left key-up.
  EXPECT_EQ(f.events.Take(), (std::vector<std::string>{"open /dev/first", "/dev/first gone, key up", "open /dev/second",
                                                       "/dev/second gone, key up"}));
}

TEST(StationRuntimeThreaded, OneKeyLogRecordsEveryPortItKeys) {
  RuntimeFixture f;
  const std::filesystem::path log = f.folder.path() / "keys.log";
  {
    RuntimeOptions options;
    options.keyLog = log;
    StationRuntime runtime(f.core, options, f.opener);
    EXPECT_FALSE(runtime.Open(kFirst));
    runtime.Start();
    f.core.SendTypedText("E");
    while (f.events.keyDowns.load() < 1) std::this_thread::yield();
    EXPECT_FALSE(runtime.SwitchPort(kSecond));
    f.core.SendTypedText("E");
    while (f.events.keyDowns.load() < 2) std::this_thread::yield();
    EXPECT_EQ(runtime.keyLogProblems().writeError, 0);
  }
  // Both ports' key-downs, in one file whose times never go back.
  std::ifstream file(log);
  int downs = 0;
  long long last = -1;
  for (std::string line; std::getline(file, line);) {
    const long long micros = std::stoll(line.substr(0, line.find(' ')));
    EXPECT_GE(micros, last) << line;
    last = micros;
    if (line.ends_with(" 1")) ++downs;
  }
  EXPECT_EQ(downs, f.events.keyDowns.load());
}

TEST(StationRuntimeThreaded, TheRealOpenerRunsTheStationOnLoopback) {
  RuntimeFixture f;
  StationRuntime runtime(f.core);
  EXPECT_FALSE(runtime.Open(LinePortOnly(LinePortKind::Loopback)));
  runtime.Start();
  f.WaitForPasses(runtime, 100);
  EXPECT_EQ(runtime.spectrum().tap, nullptr);
  const std::optional<PortError> error = runtime.SwitchPort(LinePortOnly(LinePortKind::Parallel, "/dev/null"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, PortErrorKind::Device);
  f.WaitForPasses(runtime, 100);
}

// A recording played in real time to the station as its `wav:` port: the over's first call
// sign, right after the silence at the start, reaches the journal through the look-back
// decoder on the GUI thread, fed by the worker.
TEST(StationRuntimeThreaded, AWavPortIsJournaledFromTheOversFirstCallSign) {
  RuntimeFixture f;
  testing::CwSignal signal;
  signal.unitSeconds = 0.04;  // 30 WPM
  signal.leadSeconds = 1;
  const auto file = f.folder.path() / "over.wav";
  const std::vector<float> samples = signal.Render("RA3XYZ DE UA1ABC K");
  testing::WriteWav(file, samples, signal.rate);
  f.core.OnLanguageBoxClicked(false);
  std::vector<std::string> received;
  f.core.onReceivedText = [&](const std::string& text) { received.push_back(text); };
  StationRuntime runtime(f.core);
  const auto chosen = ParsePortSpec("wav:" + file.string());
  ASSERT_TRUE(chosen);
  EXPECT_FALSE(runtime.Open(*chosen));
  EXPECT_TRUE(f.core.SoundDecoding());
  runtime.Start();
  const std::int64_t endNs = MonotonicNowNs() +
                             static_cast<std::int64_t>(1e9 * static_cast<double>(samples.size()) / signal.rate) +
                             500'000'000;
  while (MonotonicNowNs() < endNs) {
    f.core.OnWake(MonotonicNowNs());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  runtime.Stop();
  f.core.FlushReceiveLine();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), "_RA3XYZ__DE__UA1ABC__K_");
}

// A keyed line's replay with the look-back decoder asked for: its over after a pause is
// journaled from its first call sign too, the tap dating the replay's changes.
TEST(StationRuntimeThreaded, AKeyedLineMayBeDecodedWithTheLookBack) {
  RuntimeFixture f;
  constexpr int kUnitMs = 30;  // 40 WPM
  std::string timing = "space 500ms\n";
  for (const std::string_view word : {".-. .- ...-- -..- -.-- --..", "-.-"}) {
    if (timing.size() > 20) timing += "space " + std::to_string(7 * kUnitMs) + "ms\n";
    bool first = true;
    for (const char c : word) {
      if (c == ' ') {
        timing += "space " + std::to_string(3 * kUnitMs) + "ms\n";
        first = true;
        continue;
      }
      if (!first) timing += "space " + std::to_string(kUnitMs) + "ms\n";
      timing += "mark " + std::to_string((c == '-' ? 3 : 1) * kUnitMs) + "ms\n";
      first = false;
    }
  }
  timing += "space 1000ms\n";
  const auto file = f.folder.path() / "over.txt";
  std::ofstream(file) << timing;
  f.core.OnLanguageBoxClicked(false);
  std::vector<std::string> received;
  f.core.onReceivedText = [&](const std::string& text) { received.push_back(text); };
  RuntimeOptions options;
  options.keyedLineLookback = true;
  StationRuntime runtime(f.core, options);
  const auto chosen = ParsePortSpec("replay:" + file.string());
  ASSERT_TRUE(chosen);
  EXPECT_FALSE(runtime.Open(*chosen));
  EXPECT_TRUE(f.core.SoundDecoding());
  runtime.Start();
  const std::int64_t endNs = MonotonicNowNs() + 4'000'000'000;
  while (MonotonicNowNs() < endNs) {
    f.core.OnWake(MonotonicNowNs());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  runtime.Stop();
  f.core.FlushReceiveLine();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), "_RA3XYZ__K_");
}

}  // namespace
}  // namespace didada
