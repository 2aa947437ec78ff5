// Keying accuracy: when each edge of the key line really comes, against its ideal time, and
// what the worker costs idle and keying.
//
// The station runs its real StationLoop, paced by the clock, on a port with a key log, as
// `didada --port loopback --key-log FILE` does: on the loopback port, on a serial adapter
// stand-in (the real SerialPort, DTR looped back to CTS, its input thread in TIOCMIWAIT) and on a
// parallel port stand-in (the real PpdevPort, the key looped back to BUSY, polled); with the due
// pacing (the station's) and with a wake for every pass (the reference). On each: the loop starts, the first (short)
// gate window gives LoopRate, UnitLoops is computed from it as the station does, and a text is
// keyed; the log gives the time of every write of the line. Each edge (a change of the line) is
// compared with t_first + n·unit, n its unit in the pattern and unit the keyed unit, UnitLoops·τ;
// the keyed unit against 5 / TxSpeed is the keyed speed against the shown speed. libcw keys the
// same text through its keying callback at 60 WPM (20 ms units, its fastest), and the station
// the same text at a 20 ms unit, in the same conditions: idle, and with a busy process pinned to
// the worker's core; each with and without real-time priority (SCHED_FIFO 10 for the station's
// worker and for libcw's generator thread). libcw is a benchmark-only dependency.
//
// The idle processor time is the worker's between 0.2 s and 0.9 s after its start.
//
//   bench_keying [seconds per station text, default 3] [--long]
//   --long: also a 60-second text at 20 ms units without real-time priority, busy core.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "loop/loop_clock.hpp"
#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "port/key_log_port.hpp"
#include "port/open_port.hpp"
#include "port/ppdev_port.hpp"
#include "port/serial_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "stand_in_ports.hpp"
#include "transmit/keyer.hpp"
#include "transmit/speed.hpp"
#include "transmit/transmit_code_table.hpp"

#if DIDADA_HAVE_LIBCW
#include <libcw.h>
#endif

namespace {

using namespace didada::bench;

struct Condition {
  const char* name;
  bool busy;
  bool realTime;
};

struct Keyed {
  Quantiles errorUs;           // |edge − ideal|
  Quantiles elementUs;         // each mark and space against its whole number of units
  double unitUs = 0;           // the keyed unit the errors are taken against
  double keyedVsShownPct = 0;  // (shown unit / keyed unit − 1): + when keyed faster than shown
  double firstErrUs = 0;       // mean error of the first ten edges
  double lastErrUs = 0;        // and of the last ten
  double seconds = 0;          // length of the text
  double cpuIdlePct = -1;      // worker, before the text
  double cpuKeyingPct = -1;    // worker, while keying
  double latePerSecond = -1;   // passes more than a tick late, while keying
  std::int64_t loopRate = 0;   // of the first gate window
  bool realTimeGot = false;
};

// Errors of edge times (µs) against t_first + (unit index − first index)·unitUs.
void Score(const std::vector<double>& timesUs, const std::vector<std::size_t>& units, double unitUs, double shownUnitUs,
           Keyed& keyed) {
  keyed.unitUs = unitUs;
  if (timesUs.size() < 2 || units.size() != timesUs.size()) return;
  std::vector<double> errors;
  for (std::size_t i = 0; i < timesUs.size(); ++i) {
    const double ideal = timesUs.front() + static_cast<double>(units[i] - units.front()) * unitUs;
    errors.push_back(std::fabs(timesUs[i] - ideal));
  }
  const std::size_t ten = std::min<std::size_t>(10, errors.size());
  for (std::size_t i = 0; i < ten; ++i) {
    keyed.firstErrUs += errors[i] / static_cast<double>(ten);
    keyed.lastErrUs += errors[errors.size() - 1 - i] / static_cast<double>(ten);
  }
  const double fittedUnit = (timesUs.back() - timesUs.front()) / static_cast<double>(units.back() - units.front());
  keyed.keyedVsShownPct = (shownUnitUs / fittedUnit - 1) * 100;
  std::vector<double> elements;
  for (std::size_t i = 1; i < timesUs.size(); ++i) {
    const double d = timesUs[i] - timesUs[i - 1];
    elements.push_back(std::fabs(d - std::max(1.0, std::round(d / unitUs)) * unitUs));
  }
  keyed.elementUs = QuantilesOf(std::move(elements));
  keyed.seconds = (timesUs.back() - timesUs.front()) / 1e6;
  keyed.errorUs = QuantilesOf(std::move(errors));
}

std::string TextOf(double unitUs, double seconds) {
  std::string text;
  const double word = 50 * unitUs / 1e6;  // "PARIS " is 50 units
  for (int i = 0; i < std::max(1, static_cast<int>(std::lround(seconds / word))); ++i) text += "PARIS ";
  return text;
}

struct NullSink final : didada::ReceiveSink {
  void OnReceiveEvent(didada::ReceiveEvent) override {}
};

enum class PortKind { Loopback, Serial, Parallel };
const char* PortName(PortKind kind) {
  switch (kind) {
    case PortKind::Loopback:
      return "loopback";
    case PortKind::Serial:
      return "serial";
    case PortKind::Parallel:
      break;
  }
  return "parallel";
}

// The port with its key log, as the station opens it.
std::unique_ptr<didada::Port> OpenLogged(PortKind kind, const std::filesystem::path& log) {
  static LoopbackSerial serial;
  static LoopbackPpdev ppdev;
  std::unique_ptr<didada::Port> inner;
  if (kind == PortKind::Loopback) {
    didada::PortOpenResult opened = didada::OpenPort("loopback", log);
    if (!opened.error) return std::move(opened.port);
  } else if (kind == PortKind::Serial) {
    auto opened = didada::SerialPort::Open(didada::ParseSerialOptions("/dev/stand-in").value(), serial);
    if (opened) inner = std::move(*opened);
  } else {
    auto opened = didada::PpdevPort::Open("/dev/stand-in", ppdev);
    if (opened) inner = std::move(*opened);
  }
  if (inner) {
    auto logged = didada::KeyLogPort::Open(inner, log);
    if (logged) return std::move(*logged);
  }
  std::fprintf(stderr, "cannot open the %s port with a key log at %s\n", PortName(kind), log.c_str());
  std::exit(1);
}

// Keys `text` from a fresh start of the loop, with UnitLoops from the first gate window.
Keyed RunStation(const std::string& text, double shownUnitUs,
                 const std::function<std::int64_t(std::int64_t)>& unitLoopsFor, const Condition& condition, int cpu,
                 PortKind kind = PortKind::Loopback,
                 didada::LoopTiming::Pacing pacing = didada::LoopTiming::Pacing::Due) {
  const auto log = std::filesystem::temp_directory_path() / ("didada_keying_" + std::to_string(::getpid()) + ".log");
  const std::string pattern = didada::MakeKeyPattern(text);
  Keyed keyed;
  std::int64_t unitLoops = 0;
  {
    NullSink sink;
    didada::Receiver receiver(sink);
    didada::Keyer keyer;
    didada::FrequencyCounter frequency;
    didada::PassCounter passes;
    const std::unique_ptr<didada::Port> port = OpenLogged(kind, log);
    didada::MonotonicClock clock;
    didada::LoopTiming timing;
    timing.realTimePriority = condition.realTime ? didada::kWorkerRealTimePriority : 0;
    timing.pacing = pacing;
    didada::StationLoop<didada::Receiver, didada::Keyer, didada::FrequencyCounter> loop(
        *port, receiver, keyer, frequency, passes, clock, timing);
    didada::StationWorker worker;
    worker.Start(loop);
    PinThread(worker.NativeHandle(), cpu);
    // The station's first gate closes 900 ms after the loop starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpu0 = ThreadCpuSeconds(worker.NativeHandle());
    const double start = SecondsNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const didada::GateWindow window = passes.TakeWindow();
    keyed.cpuIdlePct = 100 * (ThreadCpuSeconds(worker.NativeHandle()) - cpu0) / (SecondsNow() - start);
    keyed.loopRate = window.LoopRate();
    unitLoops = unitLoopsFor(keyed.loopRate);
    keyer.SetUnitLoops(unitLoops);

    const double cpu1 = ThreadCpuSeconds(worker.NativeHandle());
    const double keyingStart = SecondsNow();
    const std::uint64_t late0 = loop.Pacing().LatePasses();
    keyer.Send(pattern);
    while (keyer.Progress().unitsTaken < pattern.size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double keyingSeconds = SecondsNow() - keyingStart;
    keyed.cpuKeyingPct = 100 * (ThreadCpuSeconds(worker.NativeHandle()) - cpu1) / keyingSeconds;
    keyed.latePerSecond = static_cast<double>(loop.Pacing().LatePasses() - late0) / keyingSeconds;
    keyed.realTimeGot = loop.Scheduling() && loop.Scheduling()->realTime;
    worker.Stop();
  }
  std::ifstream in(log);
  std::vector<double> times;
  std::vector<std::size_t> units;
  double t = 0;
  int v = 0;
  bool down = false;
  for (std::size_t unit = 0; in >> t >> v; ++unit) {  // one line per unit tick
    if ((v != 0) != down) {
      times.push_back(t);
      units.push_back(unit);
    }
    down = v != 0;
  }
  std::filesystem::remove(log);
  const double tickUs = static_cast<double>(didada::LoopTiming::kDefaultTickNs) / 1000;
  Score(times, units, static_cast<double>(unitLoops) * tickUs, shownUnitUs, keyed);
  return keyed;
}

#if DIDADA_HAVE_LIBCW
std::vector<double> gLibcwTimes;
std::vector<int> gLibcwKeys;
std::atomic<std::size_t> gLibcwCount{0};

// Its generator thread is created while the calling thread is on `cpu` (and real-time when
// asked), and inherits both.
Keyed RunLibcw(const std::string& text, const Condition& condition, int cpu, int otherCpu) {
  Keyed keyed;
  gLibcwTimes.assign(1 << 20, 0);
  gLibcwKeys.assign(1 << 20, 0);
  gLibcwCount = 0;
  PinThread(pthread_self(), cpu);
  if (condition.realTime) keyed.realTimeGot = SetOwnScheduling(didada::kWorkerRealTimePriority);
  if (cw_generator_new(CW_AUDIO_NULL, nullptr) != CW_SUCCESS) {
    std::fprintf(stderr, "libcw: no null generator\n");
    return keyed;
  }
  cw_set_send_speed(CW_SPEED_MAX);
  cw_register_keying_callback(
      [](void*, int key) {
        const std::size_t i = gLibcwCount.fetch_add(1);
        if (i >= gLibcwTimes.size()) return;
        gLibcwTimes[i] = static_cast<double>(didada::MonotonicNowNs()) / 1000;
        gLibcwKeys[i] = key;
      },
      nullptr);
  cw_generator_start();
  SetOwnScheduling(0);
  PinThread(pthread_self(), otherCpu);
  cw_send_string(text.c_str());
  cw_wait_for_tone_queue();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cw_generator_stop();
  cw_register_keying_callback(nullptr, nullptr);
  cw_generator_delete();

  std::vector<double> times;
  bool down = false;
  for (std::size_t i = 0; i < std::min(gLibcwCount.load(), gLibcwTimes.size()); ++i) {
    if ((gLibcwKeys[i] != 0) != down) times.push_back(gLibcwTimes[i]);
    down = gLibcwKeys[i] != 0;
  }
  // libcw spaces words by ten units, not seven: each edge's unit index n is the one before
  // plus its interval in whole units, so that an error that builds up over the text shows.
  const double unitUs = 1.2e6 / CW_SPEED_MAX;
  std::vector<std::size_t> units;
  for (std::size_t i = 0; i < times.size(); ++i) {
    units.push_back(i == 0 ? 0
                           : units.back() + static_cast<std::size_t>(
                                                std::max(1.0, std::round((times[i] - times[i - 1]) / unitUs))));
  }
  Score(times, units, unitUs, unitUs, keyed);
  return keyed;
}
#endif

void PrintHeader() {
  std::printf("  %-14s %-11s %9s %6s %5s  %-20s %-20s %-20s %9s %15s %6s %6s %7s %8s\n", "", "", "unit us", "s",
              "edges", "p50 us (% unit)", "p99 us (% unit)", "max us (% unit)", "keyed/sh", "first/last10 us", "cpu id",
              "cpu ky", "late/s", "LoopRate");
}

void Print(const char* who, const char* what, const Keyed& k) {
  const auto cell = [&](double us) {
    static char buffers[3][32];
    static int next = 0;
    char* b = buffers[next++ % 3];
    std::snprintf(b, 32, "%8.1f (%7.3f%%)", us, 100 * us / k.unitUs);
    return b;
  };
  char cpuIdle[32] = "     -", cpuKeying[32] = "     -", late[32] = "      -", rate[32] = "       -";
  if (k.cpuIdlePct >= 0) std::snprintf(cpuIdle, sizeof cpuIdle, "%5.1f%%", k.cpuIdlePct);
  if (k.cpuKeyingPct >= 0) std::snprintf(cpuKeying, sizeof cpuKeying, "%5.1f%%", k.cpuKeyingPct);
  if (k.latePerSecond >= 0) std::snprintf(late, sizeof late, "%7.1f", k.latePerSecond);
  if (k.loopRate > 0) std::snprintf(rate, sizeof rate, "%8lld", static_cast<long long>(k.loopRate));
  const char* p50 = cell(k.errorUs.p50);
  const char* p99 = cell(k.errorUs.p99);
  const char* max = cell(k.errorUs.max);
  std::printf("  %-14s %-11s %9.1f %6.1f %5zu  %-20s %-20s %-20s %+8.3f%% %7.1f/%7.1f %s %s %s %s\n", who, what,
              k.unitUs, k.seconds, k.errorUs.count, p50, p99, max, k.keyedVsShownPct, k.firstErrUs, k.lastErrUs,
              cpuIdle, cpuKeying, late, rate);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  bool longText = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--long") == 0) {
      longText = true;
    } else if (std::atof(argv[i]) > 0) {
      seconds = std::atof(argv[i]);
    } else {
      std::fprintf(stderr, "usage: bench_keying [seconds per text] [--long]\n");
      return 2;
    }
  }
  const auto [cpu, otherCpu] = ChooseCpus();
  PinThread(pthread_self(), otherCpu);
  std::printf("Keying accuracy on the loopback port through the key log; worker on cpu %d, the rest on cpu %d\n", cpu,
              otherCpu);
  std::printf("τ = %lld ns; errors against t_first + n·(UnitLoops·τ); keyed/sh: keyed speed against shown speed\n",
              static_cast<long long>(didada::LoopTiming::kDefaultTickNs));

  const Condition conditions[] = {
      {"idle core, real-time priority", false, true},
      {"idle core, normal scheduling", false, false},
      {"busy process on the worker's core, real-time priority", true, true},
      {"busy process on the worker's core, normal scheduling", true, false},
  };
  for (const Condition& condition : conditions) {
    std::printf("\n%s\n", condition.name);
    std::optional<Competitor> competitor;
    if (condition.busy) competitor.emplace(cpu);
    PrintHeader();
    // Every port on an idle core; on a busy one the loopback alone.
    const std::vector<PortKind> kinds =
        condition.busy ? std::vector<PortKind>{PortKind::Loopback}
                       : std::vector<PortKind>{PortKind::Loopback, PortKind::Serial, PortKind::Parallel};
    for (const PortKind kind : kinds) {
      for (const auto pacing : {didada::LoopTiming::Pacing::Due, didada::LoopTiming::Pacing::EveryPass}) {
        for (const int index : {26, 64, 128}) {
          const std::int64_t txSpeed = didada::TxSpeedFor(index);
          const double shownUnitUs = 5e6 / static_cast<double>(txSpeed);
          const Keyed k = RunStation(
              TextOf(shownUnitUs, index == 26 ? 2 * seconds : seconds), shownUnitUs,
              [&](std::int64_t rate) { return didada::UnitLoopsFor(rate, txSpeed); }, condition, cpu, kind, pacing);
          char who[32];
          std::snprintf(who, sizeof who, "%s %s", PortName(kind),
                        pacing == didada::LoopTiming::Pacing::Due ? "due" : "every");
          char what[32];
          std::snprintf(what, sizeof what, "SI %d", index);
          Print(who, what, k);
          if (condition.realTime && !k.realTimeGot) std::printf("  (the worker did not get real-time priority)\n");
        }
      }
    }
    const double unitUs = 20000;
    const std::string text = TextOf(unitUs, seconds);
    const Keyed ours = RunStation(
        text, unitUs, [&](std::int64_t rate) { return std::llround(static_cast<double>(rate) * unitUs / 1e6); },
        condition, cpu);
    Print("station", "20 ms unit", ours);
#if DIDADA_HAVE_LIBCW
    const Keyed theirs = RunLibcw(text, condition, cpu, otherCpu);
    Print("libcw", "20 ms unit", theirs);
    if (ours.errorUs.p99 > 0) {
      std::printf("  p99 libcw / station at 20 ms: edges %.1f x, elements %.1f x\n",
                  theirs.errorUs.p99 / ours.errorUs.p99, theirs.elementUs.p99 / std::max(1.0, ours.elementUs.p99));
    }
#else
    std::printf("  libcw not found: no comparison\n");
#endif
  }
  if (longText) {
    std::printf("\n60-second text at a 20 ms unit, normal scheduling, busy process on the worker's core\n");
    Competitor competitor(cpu);
    const double unitUs = 20000;
    PrintHeader();
    Print("station", "20 ms, 60 s",
          RunStation(
              TextOf(unitUs, 60), unitUs,
              [&](std::int64_t rate) { return std::llround(static_cast<double>(rate) * unitUs / 1e6); },
              {"", true, false}, cpu));
  }
  return 0;
}
