#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <string_view>

#include "receive/receive_line.hpp"
#include "receive/receiver.hpp"
#include "receive/sign_table.hpp"

namespace didada {
namespace {

constexpr LanguageMode kMode = LanguageMode::Russian;

// A receive line of at least `length` characters as the receiver builds it: words of ПАРИЖ parted
// by double underscores, ending with the "_" that opens the next sign.
ReceiveLine BuildLine(std::size_t length) {
  constexpr std::string_view kParis[] = {"#$$#", "#$", "#$#", "##", "###$"};
  ReceiveLine line;
  line.AppendPiece("__", kMode);
  while (line.Text().size() < length) {
    for (const std::string_view sign : kParis) AppendSign(line, sign, kMode);
    line.AppendPiece("__", kMode);
  }
  return line;
}

// One letter received into a line of range(0) characters: its dot "#" and the "__" that closes
// and decodes it. Each closed letter adds one character, so the line is reset every kBatch
// letters; it stays between range(0) and range(0) + kBatch characters.
void BM_ReceiveLineClosesASign(benchmark::State& state) {
  constexpr std::int64_t kBatch = 1024;
  const ReceiveLine base = BuildLine(static_cast<std::size_t>(state.range(0)));
  ReceiveLine line = base;
  std::int64_t inBatch = 0;
  for (auto _ : state) {
    line.AppendPiece("#", kMode);
    line.AppendPiece("__", kMode);
    benchmark::DoNotOptimize(line.Text().data());
    if (++inBatch == kBatch) {
      state.PauseTiming();
      line = base;
      inBatch = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ReceiveLineClosesASign)->Arg(10)->Arg(1000)->Arg(100000);

// The same closing piece through the literal decoding: all 57 rows over the whole line.
void BM_DecodeSignsClosesASign(benchmark::State& state) {
  const std::string text = BuildLine(static_cast<std::size_t>(state.range(0))).Text() + "#" + "__";
  for (auto _ : state) benchmark::DoNotOptimize(DecodeSigns(text, kMode));
}
BENCHMARK(BM_DecodeSignsClosesASign)->Arg(10)->Arg(1000)->Arg(100000);

class CountingSink final : public ReceiveSink {
 public:
  void OnReceiveEvent(ReceiveEvent) override { ++events; }
  std::uint64_t events = 0;
};

// A pass in the middle of a space, past both gap thresholds: the increment and two comparisons.
void BM_ReceiverPassWithoutEdge(benchmark::State& state) {
  CountingSink sink;
  Receiver receiver(sink);
  for (int run = 0; run < 8; ++run) {
    receiver.OnSignalChange(run % 2 == 0 ? 1 : 0);
    for (int pass = 0; pass < 100; ++pass) receiver.OnTimingTick();
  }
  receiver.OnSignalChange(1);
  for (int pass = 0; pass < 2000; ++pass) receiver.OnTimingTick();
  for (auto _ : state) receiver.OnTimingTick();
  benchmark::DoNotOptimize(sink.events);
}
BENCHMARK(BM_ReceiverPassWithoutEdge);

// A pass with a level change: history, estimate, the three thresholds, the piece, the tick.
void BM_ReceiverPassWithEdge(benchmark::State& state) {
  CountingSink sink;
  Receiver receiver(sink);
  int level = 1;
  for (auto _ : state) {
    receiver.OnSignalChange(level);
    receiver.OnTimingTick();
    level ^= 1;
  }
  benchmark::DoNotOptimize(sink.events);
}
BENCHMARK(BM_ReceiverPassWithEdge);

}  // namespace
}  // namespace didada
