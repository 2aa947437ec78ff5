#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "text/cp1251_literal.hpp"
#include "transmit/keyer.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// An upper-cased operator's text of about `size` bytes: Cyrillic, Latin, digits and signs.
std::string OperatorText(std::size_t size) {
  const std::string_view line = "CQ CQ DE RA3ABC RA3ABC PSE K = ПРИВЕТ ДРУГ, 599 QTH МОСКВА? 73! "_w;
  std::string text;
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

void BM_MakeKeyPattern(benchmark::State& state) {
  const std::string text = OperatorText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MakeKeyPattern(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MakeKeyPattern)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The 102 rows over the whole text, for comparison.
void BM_MakeKeyPatternRowByRow(benchmark::State& state) {
  const std::string text = OperatorText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MakeKeyPatternRowByRow(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MakeKeyPatternRowByRow)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The common pass: one unit of a slow loop is far away, nothing is keyed.
void BM_KeyerPassWithoutTick(benchmark::State& state) {
  Keyer keyer;
  keyer.SetUnitLoops(1'000'000'000);  // beyond the counter's range: never a tick
  keyer.Send("1000");
  for (auto _ : state) benchmark::DoNotOptimize(keyer.OnPass(0));
}
BENCHMARK(BM_KeyerPassWithoutTick);

// A unit tick with KeyQueue holding between N and 2N units. Many keyers are ticked in one timed
// batch so the clock is read rarely; each is refilled (untimed) through the ordinary send path
// before the next batch, so no timed tick appends or cuts the queue.
void BM_KeyerUnitTick(benchmark::State& state) {
  const auto units = static_cast<std::size_t>(state.range(0));
  const std::size_t keyerCount = std::max<std::size_t>(1, 100'000 / units);
  std::vector<std::unique_ptr<Keyer>> keyers;
  const std::string refill(units + 1, '1');
  for (std::size_t k = 0; k < keyerCount; ++k) {
    keyers.push_back(std::make_unique<Keyer>());
    keyers.back()->Send(std::string(2 * units + 1, '1'));
    keyers.back()->OnPass(0);
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto& keyer : keyers) {
      for (std::size_t i = 0; i < units; ++i) benchmark::DoNotOptimize(keyer->OnPass(0));
    }
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    for (auto& keyer : keyers) {
      keyer->Send(refill);
      keyer->OnPass(0);
    }
  }
  const double ticks = static_cast<double>(keyerCount * units);
  state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["per_tick"] =
      benchmark::Counter(ticks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyerUnitTick)->Arg(10)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace didada
