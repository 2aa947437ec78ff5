// The station loop's pacing for several pass lengths τ, with the due pacing (the station's: the
// worker sleeps to the next pass that has something to do and runs the passes between in one
// step) and with a wake for every pass: how late each pass (every pass; with the due pacing,
// the last pass of each step, the one the worker woke for) starts after its deadline
// (p50 / p99 / max), the passes more than one tick late per second, and the worker's
// processor time, for an idle station and for one keying at SpeedIndex 128 (0.84 ms units);
// on an idle core and with a busy process pinned to the worker's core, with and without
// real-time priority. The real StationLoop, receiver, keyer and frequency counter on the
// loopback port, started by StationWorker as the station starts them. A plain program, not
// Google Benchmark: the figures are tails of a real-time loop, not the cost of a function.
//
//   bench_loop [seconds per measurement, default 2]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "loop/loop_clock.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "port/loopback_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "transmit/keyer.hpp"
#include "transmit/speed.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using namespace didada::bench;

// The loopback port, noting how late each pass starts: the loop asks for timed input with the
// pass's own time first thing in every pass. The buffer is reserved up front, so the worker
// never allocates.
class LatenessPort final : public Port {
 public:
  explicit LatenessPort(std::size_t capacity) { lateNs_.reserve(capacity); }
  void SetKeyingLine(bool keyDown) override { inner_.SetKeyingLine(keyDown); }
  void OnLoopStart(std::chrono::steady_clock::time_point start) override { inner_.OnLoopStart(start); }
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override { return inner_.NextTimedLevels(untilNs); }
  std::int64_t OnPassTime(std::int64_t passTimeNs) override {
    if (passTimeNs != lastPassNs_) {
      lastPassNs_ = passTimeNs;
      if (recording_.load(std::memory_order_relaxed) && lateNs_.size() < lateNs_.capacity()) {
        lateNs_.push_back(static_cast<double>(MonotonicNowNs() - passTimeNs));
      }
    }
    return inner_.OnPassTime(passTimeNs);
  }
  void Record(bool on) { recording_.store(on, std::memory_order_relaxed); }
  const std::vector<double>& LateNs() const { return lateNs_; }  // after the worker has stopped

 private:
  LoopbackPort inner_;
  std::int64_t lastPassNs_ = 0;
  std::atomic<bool> recording_{false};
  std::vector<double> lateNs_;
};

struct CountingSink final : ReceiveSink {
  void OnReceiveEvent(ReceiveEvent) override {}
};

struct Figures {
  Quantiles lateUs;
  double latePerSecond = 0;
  double cpuPct = 0;
  std::int64_t loopRate = 0;
  bool realTime = false;
};

Figures Measure(std::int64_t tickNs, bool keying, bool realTime, int cpu, double seconds, LoopTiming::Pacing pacing) {
  LatenessPort port(static_cast<std::size_t>(seconds * 1.2e9 / static_cast<double>(tickNs)) + 1000);
  CountingSink sink;
  Receiver receiver(sink);
  Keyer keyer;
  FrequencyCounter frequency;
  PassCounter passes;
  MonotonicClock clock;
  LoopTiming timing;
  timing.tickNs = tickNs;
  timing.realTimePriority = realTime ? kWorkerRealTimePriority : 0;
  timing.pacing = pacing;
  StationLoop<Receiver, Keyer, FrequencyCounter> loop(port, receiver, keyer, frequency, passes, clock, timing);
  if (keying) {
    keyer.SetUnitLoops(std::llround(840'000.0 / static_cast<double>(tickNs)));  // 0.84 ms, SpeedIndex 128
    std::string text;
    for (int i = 0; i < 200; ++i) text += "CQ DE TEST PARIS ";
    keyer.Send(MakeKeyPattern(text));
  }
  StationWorker worker;
  worker.Start(loop);
  PinThread(worker.NativeHandle(), cpu);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  passes.TakeWindow();
  const std::uint64_t late0 = loop.Pacing().LatePasses();
  const double cpu0 = ThreadCpuSeconds(worker.NativeHandle());
  const double start = SecondsNow();
  port.Record(true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  port.Record(false);
  const double elapsed = SecondsNow() - start;
  Figures f;
  f.cpuPct = 100 * (ThreadCpuSeconds(worker.NativeHandle()) - cpu0) / elapsed;
  f.latePerSecond = static_cast<double>(loop.Pacing().LatePasses() - late0) / elapsed;
  f.loopRate = passes.TakeWindow().LoopRate();
  f.realTime = loop.Scheduling() && loop.Scheduling()->realTime;
  worker.Stop();
  std::vector<double> lateUs;
  lateUs.reserve(port.LateNs().size());
  for (double ns : port.LateNs()) lateUs.push_back(ns / 1000);
  f.lateUs = QuantilesOf(std::move(lateUs));
  return f;
}

}  // namespace
}  // namespace didada

int main(int argc, char** argv) {
  using namespace didada::bench;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: bench_loop [seconds per measurement]\n");
    return 2;
  }
  const auto [cpu, otherCpu] = ChooseCpus();
  PinThread(pthread_self(), otherCpu);
  std::printf("StationLoop pacing, worker on cpu %d, %.1f s per measurement\n", cpu, seconds);
  std::printf("late: how long after its deadline a pass starts (every pass; edges are spun for)\n");
  for (const bool busy : {false, true}) {
    std::optional<Competitor> competitor;
    if (busy) competitor.emplace(cpu);
    for (const bool realTime : {true, false}) {
      std::printf("\n%s, %s\n", busy ? "busy process on the worker's core" : "idle core",
                  realTime ? "real-time priority" : "normal scheduling");
      std::printf("  %-6s %-7s %-8s %10s %10s %10s %10s %10s %8s %4s\n", "pacing", "tau", "station", "late p50",
                  "late p99", "late max", "late>1t/s", "LoopRate", "cpu", "rt");
      for (const auto pacing : {didada::LoopTiming::Pacing::Due, didada::LoopTiming::Pacing::EveryPass}) {
        for (const std::int64_t tickNs : {10'000, 20'000, 40'000}) {
          for (const bool keying : {false, true}) {
            const auto f = didada::Measure(tickNs, keying, realTime, cpu, seconds, pacing);
            std::printf("  %-6s %4lld us %-8s %8.1fus %8.1fus %8.0fus %10.1f %10lld %7.1f%% %4s\n",
                        pacing == didada::LoopTiming::Pacing::Due ? "due" : "every",
                        static_cast<long long>(tickNs / 1000), keying ? "keying" : "idle", f.lateUs.p50, f.lateUs.p99,
                        f.lateUs.max, f.latePerSecond, static_cast<long long>(f.loopRate), f.cpuPct,
                        f.realTime ? "yes" : "no");
          }
        }
      }
    }
  }
  return 0;
}
