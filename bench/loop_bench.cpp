// Passes per second of StationLoop on the loopback port with its real yield, side by side with a
// bare loop that only yields; the distribution of pass durations of both; first on an idle core,
// then with a busy process pinned to the same core. A plain program, not Google Benchmark: the
// figures are rates and tails of a real-time loop, not the cost of a function.
//
//   bench_loop [seconds per measurement, default 1]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loop/pass_counter.hpp"
#include "loop/station_loop.hpp"
#include "port/loopback_port.hpp"
#include "receive/receiver.hpp"
#include "settings/working_frequency.hpp"
#include "transmit/keyer.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using Clock = std::chrono::steady_clock;

struct CountingSink final : ReceiveSink {
  std::uint64_t events = 0;
  void OnReceiveEvent(ReceiveEvent) override { ++events; }
};

using Loop = StationLoop<Receiver, Keyer, FrequencyCounter>;

// The station's real receiver, keyer and frequency counter on the loopback port; the keyer has
// a long text queued and keys a unit every 40 passes, so the receiver sees edges all the time.
struct Rig {
  Rig() {
    keyer.SetUnitLoops(40);
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "CQ DE TEST PARIS ";
    keyer.Send(MakeKeyPattern(text));
  }
  LoopbackPort port;
  CountingSink sink;
  Receiver receiver{sink};
  Keyer keyer;
  FrequencyCounter frequency;
  PassCounter passes;
  Loop loop{port, receiver, keyer, frequency, passes};
};

struct Figures {
  double passesPerSecond = 0;
  double p50 = 0, p99 = 0, max = 0;  // microseconds
};

// Rate without any clock read in the pass; the clock is read every 4096 passes only.
template <class Pass>
double Rate(Pass pass, double seconds) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::uint64_t count = 0;
  Clock::time_point now = start;
  while (now < end) {
    for (int i = 0; i < 4096; ++i) {
      pass();
      std::this_thread::yield();
    }
    count += 4096;
    now = Clock::now();
  }
  return static_cast<double>(count) / std::chrono::duration<double>(now - start).count();
}

// Pass durations, each including one clock read; both loops pay it alike.
template <class Pass>
void Distribution(Pass pass, double seconds, Figures& figures) {
  std::vector<std::uint32_t> nanoseconds;
  nanoseconds.reserve(static_cast<std::size_t>(seconds * 3e6));
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  Clock::time_point last = start;
  while (last < end) {
    pass();
    std::this_thread::yield();
    const Clock::time_point now = Clock::now();
    nanoseconds.push_back(static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count(), UINT32_MAX)));
    last = now;
  }
  const auto at = [&](double quantile) {
    const std::size_t index = std::min(nanoseconds.size() - 1, static_cast<std::size_t>(quantile * nanoseconds.size()));
    std::nth_element(nanoseconds.begin(), nanoseconds.begin() + static_cast<std::ptrdiff_t>(index), nanoseconds.end());
    return nanoseconds[index] / 1000.0;
  };
  figures.p50 = at(0.50);
  figures.p99 = at(0.99);
  figures.max = *std::max_element(nanoseconds.begin(), nanoseconds.end()) / 1000.0;
}

void Pin(pid_t pid, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(pid, sizeof set, &set) != 0) {
    std::fprintf(stderr, "sched_setaffinity(cpu %d): %s\n", cpu, std::strerror(errno));
    std::exit(1);
  }
}

int ChooseCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return 0;
}

pid_t StartCompetitor(int cpu) {
  const pid_t child = fork();
  if (child == 0) {
    Pin(0, cpu);
    volatile std::uint64_t spin = 0;
    for (;;) spin = spin + 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it settle on the core
  return child;
}

void Measure(const char* condition, double seconds) {
  Rig rig;
  const auto station = [&] { rig.loop.RunPass(); };
  const auto bare = [] {};
  Figures loop, yield;
  // Alternating halves, so that a drift of the machine's state falls on both alike.
  double loopRate = 0, bareRate = 0;
  for (int half = 0; half < 2; ++half) {
    bareRate += Rate(bare, seconds / 2);
    loopRate += Rate(station, seconds / 2);
  }
  yield.passesPerSecond = bareRate / 2;
  loop.passesPerSecond = loopRate / 2;
  Distribution(bare, seconds, yield);
  Distribution(station, seconds, loop);

  std::printf("\n%s\n", condition);
  std::printf("  %-28s %14s %9s %9s %11s\n", "", "passes/s", "p50 us", "p99 us", "max us");
  for (const auto& [name, f] : {std::pair{"bare yield loop", yield}, std::pair{"StationLoop on loopback", loop}}) {
    std::printf("  %-28s %14.0f %9.2f %9.2f %11.1f\n", name, f.passesPerSecond, f.p50, f.p99, f.max);
  }
  std::printf("  ratio StationLoop / bare: %.3f\n", loop.passesPerSecond / yield.passesPerSecond);
  std::printf("  (%llu receive events, %llu units keyed)\n", static_cast<unsigned long long>(rig.sink.events),
              static_cast<unsigned long long>(rig.keyer.Progress().unitsTaken));
}

}  // namespace
}  // namespace didada

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: bench_loop [seconds per measurement]\n");
    return 2;
  }
  const int cpu = didada::ChooseCpu();
  didada::Pin(0, cpu);
  std::printf("StationLoop timing, pinned to cpu %d, %.1f s per measurement\n", cpu, seconds);
  std::printf("(the real receiver and keyer, keying a long text at 40 passes per unit)\n");

  didada::Measure("idle core", seconds);

  const pid_t competitor = didada::StartCompetitor(cpu);
  didada::Measure("with a busy process pinned to the same core", seconds);
  kill(competitor, SIGKILL);
  waitpid(competitor, nullptr, 0);
  return 0;
}
