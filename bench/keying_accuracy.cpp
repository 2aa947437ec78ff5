// Keying accuracy: how long each keyed unit really lasts against 5 / TxSpeed seconds.
//
// The station runs its real StationLoop on the loopback port with a key log, exactly as
// `didada --port loopback --key-log FILE` does: a one-second window measures LoopRate, UnitLoops
// is computed from it, a text is keyed, and the log gives the time of every unit tick. For
// comparison the libcw generator keys the same text through its keying callback; libcw's speed
// stops at 60 WPM (20 ms units), so the side-by-side figures are taken at 20 ms units for both,
// and the station alone at the 14.5 ms and 0.84 ms units of speed indexes 64 and 128.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "port/open_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "transmit/keyer.hpp"
#include "transmit/speed.hpp"
#include "transmit/transmit_code_table.hpp"

#if DIDADA_HAVE_LIBCW
#include <libcw.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kText = "PARIS PARIS CQ DE TEST";

struct Figures {
  double meanUs = 0, p99Us = 0, maxUs = 0;
  std::size_t count = 0;
};

// Errors of each measured duration against the nearest whole number of units.
Figures ErrorsAgainst(const std::vector<double>& durationsUs, double unitUs) {
  std::vector<double> errors;
  for (double d : durationsUs) {
    const double units = std::max(1.0, std::round(d / unitUs));
    errors.push_back(std::fabs(d - units * unitUs));
  }
  Figures f;
  f.count = errors.size();
  if (errors.empty()) return f;
  std::sort(errors.begin(), errors.end());
  double sum = 0;
  for (double e : errors) sum += e;
  f.meanUs = sum / static_cast<double>(errors.size());
  f.p99Us = errors[std::min(errors.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(errors.size())))];
  f.maxUs = errors.back();
  return f;
}

void Print(const char* who, const char* what, double unitUs, const Figures& f) {
  std::printf(
      "%-8s %-22s unit %9.1f us  n=%5zu  mean %8.1f us (%5.2f%%)  p99 %8.1f us (%6.2f%%)  max %8.1f us (%6.2f%%)\n",
      who, what, unitUs, f.count, f.meanUs, 100 * f.meanUs / unitUs, f.p99Us, 100 * f.p99Us / unitUs, f.maxUs,
      100 * f.maxUs / unitUs);
}

struct NullSink final : didada::ReceiveSink {
  void OnReceiveEvent(didada::ReceiveEvent) override {}
};

struct StationRun {
  std::vector<double> unitsUs;     // every unit tick to the next
  std::vector<double> elementsUs;  // every key-down or key-up stretch
  double loopRate = 0;             // passes/s of the window that set UnitLoops
  double keyingRate = 0;           // passes/s while the text was keyed
};

// Keys kText on the loopback port with UnitLoops from `unitLoopsFor(LoopRate)`.
template <class UnitLoopsFor>
StationRun RunStation(UnitLoopsFor unitLoopsFor) {
  const auto log = std::filesystem::temp_directory_path() / ("didada_keying_" + std::to_string(::getpid()) + ".log");
  StationRun run;
  {
    NullSink sink;
    didada::Receiver receiver(sink);
    didada::Keyer keyer;
    didada::FrequencyCounter frequency;
    didada::PassCounter passes;
    didada::PortOpenResult opened = didada::OpenPort("loopback", log);
    if (opened.error) {
      std::fprintf(stderr, "cannot open the loopback port with a key log at %s\n", log.c_str());
      std::exit(1);
    }
    didada::StationLoop<didada::Receiver, didada::Keyer, didada::FrequencyCounter> loop(*opened.port, receiver, keyer,
                                                                                        frequency, passes);
    didada::StationWorker worker;
    worker.Start(loop);
    // Let the core settle (its clock rises under the busy loop), then one full one-second
    // window gives LoopRate, as the gate does in the station.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    passes.Take();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto loopRate = static_cast<std::int64_t>(passes.Take());
    keyer.SetUnitLoops(unitLoopsFor(loopRate));
    const std::string pattern = didada::MakeKeyPattern(kText);
    const auto keyingStart = Clock::now();
    keyer.Send(pattern);
    while (keyer.Progress().unitsTaken < pattern.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double keyingSeconds = std::chrono::duration<double>(Clock::now() - keyingStart).count();
    run.loopRate = static_cast<double>(loopRate);
    run.keyingRate = static_cast<double>(passes.Take()) / keyingSeconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.Stop();
  }
  std::ifstream in(log);
  std::vector<std::pair<double, int>> writes;
  double t = 0;
  int v = 0;
  while (in >> t >> v) writes.emplace_back(t, v);
  std::filesystem::remove(log);
  for (std::size_t i = 1; i < writes.size(); ++i) run.unitsUs.push_back(writes[i].first - writes[i - 1].first);
  std::size_t start = 0;
  for (std::size_t i = 1; i < writes.size(); ++i) {
    if (writes[i].second != writes[start].second) {
      run.elementsUs.push_back(writes[i].first - writes[start].first);
      start = i;
    }
  }
  return run;
}

#if DIDADA_HAVE_LIBCW
std::vector<double> RunLibcw(int wpm) {
  static std::mutex mutex;
  static std::vector<std::pair<Clock::time_point, int>> events;
  events.clear();
  if (cw_generator_new(CW_AUDIO_NULL, nullptr) != CW_SUCCESS) {
    std::fprintf(stderr, "libcw: no null generator\n");
    return {};
  }
  cw_set_send_speed(wpm);
  cw_register_keying_callback(
      [](void*, int key) {
        std::lock_guard lock(mutex);
        events.emplace_back(Clock::now(), key);
      },
      nullptr);
  cw_generator_start();
  cw_send_string(kText);
  cw_wait_for_tone_queue();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cw_generator_stop();
  cw_register_keying_callback(nullptr, nullptr);
  cw_generator_delete();
  std::vector<double> elements;
  std::lock_guard lock(mutex);
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i].second == events[i - 1].second) continue;
    elements.push_back(std::chrono::duration<double, std::micro>(events[i].first - events[i - 1].first).count());
  }
  return elements;
}
#endif

}  // namespace

int main() {
  std::printf("Keying accuracy on the loopback port (%u hardware threads)\n\n", std::thread::hardware_concurrency());
  for (int index : {64, 128}) {
    const std::int64_t txSpeed = didada::TxSpeedFor(index);
    const double unitUs = 5e6 / static_cast<double>(txSpeed);
    const StationRun run = RunStation([&](std::int64_t rate) { return didada::UnitLoopsFor(rate, txSpeed); });
    char what[64];
    std::snprintf(what, sizeof what, "index %d units", index);
    Print("station", what, unitUs, ErrorsAgainst(run.unitsUs, unitUs));
    std::snprintf(what, sizeof what, "index %d elements", index);
    Print("station", what, unitUs, ErrorsAgainst(run.elementsUs, unitUs));
    std::printf("         LoopRate %.0f passes/s, %.0f passes/s while keying\n", run.loopRate, run.keyingRate);
  }

  // Side by side at 20 ms units (60 WPM), the fastest libcw keys.
  const double unitUs = 20000;
  const StationRun run = RunStation([&](std::int64_t rate) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(rate) * unitUs / 1e6));
  });
  const Figures ours = ErrorsAgainst(run.elementsUs, unitUs);
  Print("station", "20 ms elements", unitUs, ours);
  std::printf("         LoopRate %.0f passes/s, %.0f passes/s while keying\n", run.loopRate, run.keyingRate);
#if DIDADA_HAVE_LIBCW
  const Figures theirs = ErrorsAgainst(RunLibcw(60), unitUs);
  Print("libcw", "20 ms elements", unitUs, theirs);
  if (theirs.p99Us > 0) std::printf("\np99 ratio station / libcw at 20 ms: %.3f\n", ours.p99Us / theirs.p99Us);
#else
  std::printf("\nlibcw not found: no comparison\n");
#endif
  return 0;
}
