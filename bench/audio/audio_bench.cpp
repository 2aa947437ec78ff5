// CPU cost of the audio front end: the tone detector over keyed CW in white noise, at the
// sample rates a sound card gives. "x_realtime" is how many times faster than real time it
// runs; 100 / x_realtime is the percentage of one core it takes on live input.
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/tone_detector.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

// 20 WPM CW at 650 Hz, with noise at 0 dB in 2500 Hz; about 10 s.
std::vector<float> Signal(int rate) {
  const std::string pattern = MakeKeyPattern("CQ CQ DE UA3ABC UA3ABC PSE K");
  const auto unit = static_cast<std::size_t>(0.06 * rate);
  std::mt19937 random(1);
  const double sigma = std::sqrt(0.125 * (rate / 2.0) / 2500.0);
  std::normal_distribution<double> noise(0.0, sigma);
  std::vector<float> samples;
  samples.reserve(pattern.size() * unit);
  for (std::size_t i = 0; i < pattern.size() * unit; ++i) {
    const double tone = pattern[i / unit] == '1' ? 0.5 * std::sin(2 * std::numbers::pi * 650.0 * i / rate) : 0.0;
    samples.push_back(static_cast<float>(tone + noise(random)));
  }
  return samples;
}

void BM_ToneDetector(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::vector<float> samples = Signal(rate);
  std::vector<ToneEdge> edges;
  edges.reserve(4096);
  for (auto _ : state) {
    ToneDetector detector(rate);
    edges.clear();
    // Sound-card-sized blocks.
    for (std::size_t at = 0; at < samples.size(); at += 256) {
      const std::size_t count = std::min<std::size_t>(256, samples.size() - at);
      detector.Process(std::span<const float>(samples.data() + at, count), edges);
    }
    benchmark::DoNotOptimize(edges.data());
  }
  const double audioSeconds = static_cast<double>(samples.size()) / rate;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
  // Seconds of audio detected per second of CPU: 100 / this is the percentage of one core.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToneDetector)->Arg(8000)->Arg(11025)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace didada
