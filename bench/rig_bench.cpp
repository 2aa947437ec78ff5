// The rig's frequency through rigctld, against hamlib's dummy rig (model 1) started here on a
// free port of 127.0.0.1: one frequency read's round trip, what reading the published snapshot
// costs the GUI thread, and how long a frequency change on the rig takes to reach the snapshot.

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "rig/rig_client.hpp"
#include "rig/rig_connection.hpp"
#include "rig/rig_test_support.hpp"
#include "rig/rigctld_process.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using didada::RigAddress;
using didada::RigClient;
using didada::RigConnection;
using didada::RigFailure;

using didada::testing::FreePort;

// rigctld with the dummy rig for the whole run, and a connection of the benchmark's own to
// it, through which the "rig" is tuned as another program would.
class DummyRig {
 public:
  DummyRig() {
    didada::RigctldOptions options;
    options.port = FreePort();
    address_ = {"127.0.0.1", options.port};
    if (!process_.Start(options)) return;
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      if (tuner_.Connect(address_, 1s).failure == RigFailure::None) return;
      std::this_thread::sleep_for(10ms);
    }
  }
  bool Ready() const { return tuner_.Connected(); }
  const RigAddress& Address() const { return address_; }
  // Sets the rig's frequency and returns once rigctld has confirmed it.
  bool Tune(long long hz) { return tuner_.Exchange("set_freq " + std::to_string(hz), 1s).failure == RigFailure::None; }

 private:
  didada::RigctldProcess process_;
  RigAddress address_;
  RigConnection tuner_{-1, {}};
};

DummyRig& Rig() {
  static DummyRig rig;
  return rig;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& microseconds) {
  if (microseconds.empty()) return;
  std::sort(microseconds.begin(), microseconds.end());
  const auto at = [&](double q) { return microseconds[static_cast<std::size_t>(q * (microseconds.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = microseconds.back();
}

// One "+\get_freq" and its whole reply on the persistent connection, as the rig thread polls.
void BM_RigFrequencyRoundTrip(benchmark::State& state) {
  if (!Rig().Ready()) return state.SkipWithError("rigctld (libhamlib-utils) is not available");
  RigConnection connection(-1, {});
  if (connection.Connect(Rig().Address(), 1s).failure != RigFailure::None) return state.SkipWithError("no connect");
  std::vector<double> microseconds;
  microseconds.reserve(100000);
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto result = connection.Exchange("get_freq", 1s);
    microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (result.failure != RigFailure::None) return state.SkipWithError("exchange failed");
  }
  ReportPercentiles(state, microseconds);
}
BENCHMARK(BM_RigFrequencyRoundTrip);

// What the GUI thread pays for the rig per look: the snapshot load while the rig thread keeps
// publishing, and the stamp text a journal line takes.
void BM_RigSnapshotRead(benchmark::State& state) {
  if (!Rig().Ready()) return state.SkipWithError("rigctld (libhamlib-utils) is not available");
  didada::RigTiming timing;
  timing.pollInterval = 1ms;  // far more publications than the real second, to show contention
  RigClient client(Rig().Address(), timing);
  while (client.Snapshot()->state != didada::RigState::Ok) std::this_thread::sleep_for(1ms);
  for (auto _ : state) benchmark::DoNotOptimize(client.Snapshot());
}
BENCHMARK(BM_RigSnapshotRead);

void BM_RigFrequencyForStamp(benchmark::State& state) {
  if (!Rig().Ready()) return state.SkipWithError("rigctld (libhamlib-utils) is not available");
  RigClient client(Rig().Address());
  while (client.Snapshot()->state != didada::RigState::Ok) std::this_thread::sleep_for(1ms);
  for (auto _ : state) benchmark::DoNotOptimize(client.FrequencyForStamp());
}
BENCHMARK(BM_RigFrequencyForStamp);

// From rigctld confirming a new frequency to the snapshot holding it: range(0) = 0 with the
// one-second polling alone, 1 with RequestRead right after (as a journal line being stamped).
void BM_RigChangeToSnapshot(benchmark::State& state) {
  if (!Rig().Ready()) return state.SkipWithError("rigctld (libhamlib-utils) is not available");
  const bool request = state.range(0) != 0;
  RigClient client(Rig().Address());
  while (client.Snapshot()->state != didada::RigState::Ok) std::this_thread::sleep_for(1ms);
  long long hz = 7000000;
  std::vector<double> microseconds;
  for (auto _ : state) {
    hz += 100;
    if (!Rig().Tune(hz)) return state.SkipWithError("tuning failed");
    const auto start = Clock::now();
    if (request) client.RequestRead();
    while (client.Snapshot()->frequencyHz != hz) std::this_thread::sleep_for(50us);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    microseconds.push_back(elapsed * 1e6);
    // Tune at a random phase of the poll, not just after the read the last wait ended with.
    if (!request) std::this_thread::sleep_for(std::chrono::microseconds(137000 * (hz / 100 % 7)));
  }
  ReportPercentiles(state, microseconds);
}
BENCHMARK(BM_RigChangeToSnapshot)->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigChangeToSnapshot)->Arg(1)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
