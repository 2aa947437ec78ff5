// The serial port through the preload shim (a pty given modem lines), on this machine:
//  - input: each CTS edge's way to the receiver — latency from the edge to the receiver's
//    OnSignalChange, and the error of the port's time stamp against the edge's true time;
//  - keying: DTR edges against their ideal times (first key-down + k units) at the 14.5 ms and
//    0.84 ms units of speed indexes 64 and 128, side by side with the loopback port's key log
//    in the same run, plus the error of each element's length.
// The shim's line writes are system calls into a shared page, not USB control requests: the
// figures are the station's own part of the path, a real adapter adds its bus latency.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loop/loop_timing.hpp"
#include "loop/pacer.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "port/open_port.hpp"
#include "port/serial_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "shim/shim_lines.hpp"
#include "transmit/keyer.hpp"
#include "transmit/speed.hpp"
#include "transmit/transmit_code_table.hpp"

namespace {

using didada::shim::ShimLines;
constexpr const char* kText = "PARIS PARIS CQ DE TEST";
constexpr int kInputEdges = 2000;

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
  std::size_t count = 0;
};

Figures Of(std::vector<double> values) {
  Figures f;
  f.count = values.size();
  if (values.empty()) return f;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
  };
  f.p50 = at(0.50);
  f.p99 = at(0.99);
  f.max = values.back();
  return f;
}

void Print(const char* who, const char* what, const Figures& f, double unitUs = 0) {
  std::printf("%-9s %-30s n=%5zu  p50 %9.1f us  p99 %9.1f us  max %9.1f us", who, what, f.count, f.p50, f.p99, f.max);
  if (unitUs > 0) std::printf("  (max %.2f%% of a unit)", 100 * f.max / unitUs);
  std::printf("\n");
}

// Runs under the shim: restarts this program with it preloaded when it is not.
void EnsureShim(char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, DIDADA_SERIAL_SHIM) != nullptr) return;
  setenv("LD_PRELOAD", DIDADA_SERIAL_SHIM, 1);
  execv("/proc/self/exe", argv);
  std::perror("execv");
  std::exit(1);
}

// ---- input ----

// The receiver's place in the loop: notes when each change reaches it. Worker thread.
struct TimingReceiver {
  std::vector<std::int64_t> reachedNs = std::vector<std::int64_t>(kInputEdges + 16);
  std::vector<int> levels = std::vector<int>(kInputEdges + 16);
  std::atomic<std::size_t> count{0};
  void OnSignalChange(int level) {
    const std::size_t i = count.load(std::memory_order_relaxed);
    if (i < reachedNs.size()) {
      reachedNs[i] = ShimLines::NowNs();
      levels[i] = level;
    }
    count.store(i + 1, std::memory_order_release);
  }
  void OnTimingTick() {}
  std::int64_t DotEstimate() const { return 0; }
};
// Never keys: the pacer sleeps between deadlines, as the station's loop does while idle.
struct NoKeyer {
  std::optional<bool> OnPass(std::int64_t) { return std::nullopt; }
  std::int64_t PassesToNextEdge(std::int64_t) const { return didada::Pacer::kNoEdge; }
};
struct NoCounter {
  void OnLevelChange() {}
};

// A port that notes the time stamp of every change it hands over. Worker thread.
class StampNoting final : public didada::Port {
 public:
  explicit StampNoting(didada::Port& inner) : inner_(inner) {}
  void SetKeyingLine(bool keyDown) override { inner_.SetKeyingLine(keyDown); }
  std::optional<didada::TimedLevels> NextTimedLevels(std::int64_t untilNs) override {
    auto change = inner_.NextTimedLevels(untilNs);
    if (change && stamps.size() < stamps.capacity()) stamps.push_back(change->timeNs);
    return change;
  }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override { return inner_.OnPassTime(passTimeNs); }
  void SetInputWake(didada::WorkerWake* wake) override { inner_.SetInputWake(wake); }
  std::vector<std::int64_t> stamps;  // reserved before the loop starts: no allocation on the worker

 private:
  didada::Port& inner_;
};

void MeasureInput(ShimLines& lines) {
  auto opened = didada::OpenPort("serial:" + lines.device(), {});
  if (opened.error) {
    std::fprintf(stderr, "the serial port did not open through the shim\n");
    std::exit(1);
  }
  StampNoting port(*opened.port);
  port.stamps.reserve(kInputEdges + 16);
  TimingReceiver receiver;
  NoKeyer keyer;
  NoCounter counter;
  didada::PassCounter passes;
  didada::StationLoop<TimingReceiver, NoKeyer, NoCounter> loop(port, receiver, keyer, counter, passes);
  didada::StationWorker worker;
  worker.Start(loop);
  while (receiver.count.load(std::memory_order_acquire) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Edges 0.5 to 5 ms apart, as Morse from 20 ms down to the fastest speeds.
  std::mt19937 random(12);
  std::uniform_int_distribution<int> gapUs(500, 5000);
  std::vector<std::int64_t> trueNs;
  for (int i = 0; i < kInputEdges; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    trueNs.push_back(lines.SetInput(TIOCM_CTS, i % 2 == 0));
  }
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (receiver.count.load(std::memory_order_acquire) < kInputEdges + 1 &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.Stop();

  const auto& serial = dynamic_cast<didada::SerialPort&>(*opened.port);
  const std::size_t reached = std::min<std::size_t>(receiver.count.load(), receiver.reachedNs.size()) - 1;
  std::printf("input: %d CTS edges, %zu reached the receiver, %llu missed by the driver count, %s\n", kInputEdges,
              reached, static_cast<unsigned long long>(serial.MissedEdges()),
              serial.Polling() ? "polled" : "TIOCMIWAIT events");
  // Each change the receiver got belongs to the latest true edge to its level at or before its
  // time stamp, so an edge the driver lost does not shift the pairs.
  std::vector<double> latency, stampError;
  std::size_t edge = 0;
  for (std::size_t i = 1; i <= reached && i < port.stamps.size(); ++i) {
    const int level = receiver.levels[i];  // 0 = signal present = CTS set = an even edge
    while (edge + 1 < trueNs.size() && trueNs[edge + 1] <= port.stamps[i]) ++edge;
    std::size_t match = edge;
    if (static_cast<int>(match % 2) != level && match > 0) --match;
    if (static_cast<int>(match % 2) != level) continue;
    latency.push_back(static_cast<double>(receiver.reachedNs[i] - trueNs[match]) / 1e3);
    stampError.push_back(static_cast<double>(port.stamps[i] - trueNs[match]) / 1e3);
  }
  Print("serial", "edge -> receiver latency", Of(latency));
  Print("serial", "time stamp error", Of(stampError));
}

// ---- keying ----

struct Keyed {
  std::vector<std::pair<std::int64_t, bool>> edges;  // ns on the port's own clock, key down
  double unitUs = 0;                                 // the keyed unit, UnitLoops · τ
};

// Keys kText at `index` on `portName` with UnitLoops from a one-second LoopRate window, as the
// station does. `keyLog`: the loopback port's edges come from its key log.
Keyed KeyText(const std::string& portName, int index, ShimLines* lines) {
  const auto log = std::filesystem::temp_directory_path() / ("didada_serial_bench_" + std::to_string(::getpid()));
  const std::size_t before = lines ? lines->Outputs().size() : 0;
  Keyed keyed;
  {
    struct NullSink final : didada::ReceiveSink {
      void OnReceiveEvent(didada::ReceiveEvent) override {}
    } sink;
    didada::Receiver receiver(sink);
    didada::Keyer keyer;
    didada::FrequencyCounter frequency;
    didada::PassCounter passes;
    auto opened = didada::OpenPort(portName, lines ? std::filesystem::path() : log);
    if (opened.error) {
      std::fprintf(stderr, "cannot open %s\n", portName.c_str());
      std::exit(1);
    }
    didada::StationLoop<didada::Receiver, didada::Keyer, didada::FrequencyCounter> loop(*opened.port, receiver, keyer,
                                                                                        frequency, passes);
    didada::StationWorker worker;
    worker.Start(loop);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    passes.TakeWindow();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::int64_t unitLoops = didada::UnitLoopsFor(passes.TakeWindow().LoopRate(), didada::TxSpeedFor(index));
    keyer.SetUnitLoops(unitLoops);
    keyed.unitUs = static_cast<double>(unitLoops * didada::LoopTiming{}.tickNs) / 1e3;
    const std::string pattern = didada::MakeKeyPattern(kText);
    keyer.Send(pattern);
    while (keyer.Progress().unitsTaken < pattern.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.Stop();
  }
  bool down = false;
  if (lines) {
    const auto outputs = lines->Outputs();
    for (std::size_t i = before; i < outputs.size(); ++i) {
      const bool now = (outputs[i].lines & TIOCM_DTR) != 0;
      if (now != down) keyed.edges.emplace_back(outputs[i].timeNs, now);
      down = now;
    }
  } else {
    std::ifstream in(log);
    double us = 0;
    int v = 0;
    while (in >> us >> v) {
      if ((v != 0) != down) keyed.edges.emplace_back(static_cast<std::int64_t>(us * 1e3), v != 0);
      down = v != 0;
    }
    std::filesystem::remove(log);
  }
  return keyed;
}

// Each edge against first key-down + k keyed units, k its place in the pattern; each element's
// length against its whole number of units; and the keyed unit against the shown one.
void Report(const char* who, const Keyed& keyed, double shownUnitUs) {
  const double unitUs = keyed.unitUs;
  const std::string pattern = didada::MakeKeyPattern(kText);
  std::vector<std::size_t> idealUnits;  // the unit index of every change in the pattern
  char level = '0';
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != level) idealUnits.push_back(i);
    level = pattern[i];
  }
  if (level == '1') idealUnits.push_back(pattern.size());
  if (keyed.edges.size() != idealUnits.size()) {
    std::printf("%-9s %zu edges keyed, %zu expected\n", who, keyed.edges.size(), idealUnits.size());
    return;
  }
  std::vector<double> edgeError, elementError;
  const std::int64_t t0 = keyed.edges.front().first;
  for (std::size_t i = 0; i < idealUnits.size(); ++i) {
    const double ideal = static_cast<double>(idealUnits[i] - idealUnits[0]) * unitUs;
    edgeError.push_back(std::fabs(static_cast<double>(keyed.edges[i].first - t0) / 1e3 - ideal));
    if (i > 0) {
      const double length = static_cast<double>(keyed.edges[i].first - keyed.edges[i - 1].first) / 1e3;
      elementError.push_back(std::fabs(length - static_cast<double>(idealUnits[i] - idealUnits[i - 1]) * unitUs));
    }
  }
  char what[64];
  std::snprintf(what, sizeof what, "%.2f ms unit: edge vs ideal", unitUs / 1e3);
  Print(who, what, Of(edgeError), unitUs);
  std::snprintf(what, sizeof what, "%.2f ms unit: element length", unitUs / 1e3);
  Print(who, what, Of(elementError), unitUs);
  std::printf("%-9s keyed speed against the shown speed: %+.3f%%\n", who, 100 * (shownUnitUs / unitUs - 1));
}

}  // namespace

int main(int /*argc*/, char** argv) {
  EnsureShim(argv);
  const auto stateFile =
      std::filesystem::temp_directory_path() / ("didada_serial_bench_lines_" + std::to_string(::getpid()));
  ShimLines lines(stateFile.string());
  std::printf("Serial port through the shim, %u hardware threads\n\n", std::thread::hardware_concurrency());
  MeasureInput(lines);
  std::printf("\n");
  for (int index : {64, 128}) {
    const double unitUs = 5e6 / static_cast<double>(didada::TxSpeedFor(index));
    Report("serial", KeyText("serial:" + lines.device(), index, &lines), unitUs);
    Report("loopback", KeyText("loopback", index, nullptr), unitUs);
  }
  return 0;
}
