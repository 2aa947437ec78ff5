/*
 * Times turning station settings into one line of text, parsing that line back, and forming a
 * Greenwich time text from a local reading. The parse benchmarks build their line once, before the
 * timed loop, so only parsing and the settings object it fills are measured.
 */
#include <benchmark/benchmark.h>
#include <string>

#include "settings/greenwich_clock.hpp"
#include "settings/settings_file.hpp"
#include "settings/station_settings.hpp"

namespace {

using didada::StationSettings;

// The line the station writes at "ВЫХОД", with realistic texts.
std::string TypicalLine() {
  StationSettings settings;
  settings.setFieldText(didada::SettingsField::CallSign, "RA3AAA");
  settings.setFieldText(didada::SettingsField::OscillatorMultiplier, "20");
  for (int n = 3; n <= 12; ++n) {
    settings.setFieldText(didada::KeyTextField(n), "CQ CQ CQ DE RA3AAA RA3AAA RA3AAA PSE K");
  }
  return didada::MakeSettingsLine(settings);
}

void BM_ParseSettingsText(benchmark::State& state) {
  const std::string line = TypicalLine();
  for (auto _ : state) {
    // A fresh object per iteration keeps one parse's fields from carrying over into the next; its
    // construction and destruction are therefore part of the measured time.
    StationSettings settings;
    didada::ParseSettingsText(line, settings);
    benchmark::DoNotOptimize(settings.fieldText(didada::SettingsField::KeyText12).data());
  }
  // Iterations times line length lets the library report bytes per second, which makes the short
  // and long lines comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseSettingsText);

// A long text in every field: the cost grows with the bytes only.
void BM_ParseSettingsTextLong(benchmark::State& state) {
  StationSettings source;
  // Ten fields of 10000 characters each put 100000 characters into the source settings.
  for (int n = 3; n <= 12; ++n) source.setFieldText(didada::KeyTextField(n), std::string(10000, 'T'));
  const std::string line = didada::MakeSettingsLine(source);
  for (auto _ : state) {
    StationSettings settings;
    didada::ParseSettingsText(line, settings);
    benchmark::DoNotOptimize(settings.fieldText(didada::SettingsField::KeyText12).data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseSettingsTextLong);

void BM_MakeSettingsLine(benchmark::State& state) {
  StationSettings settings;
  // The unqualified call resolves through the namespace of its settings argument.
  ParseSettingsText(TypicalLine(), settings);
  for (auto _ : state) benchmark::DoNotOptimize(didada::MakeSettingsLine(settings));
}
BENCHMARK(BM_MakeSettingsLine);

void BM_GreenwichTimeText(benchmark::State& state) {
  // A fixed reading gives every iteration the same input, whatever the current time.
  const didada::LocalReading local{2024, 12, 31, 22, 59, 59};
  for (auto _ : state) benchmark::DoNotOptimize(didada::GreenwichTimeText(local, "-3"));
}
BENCHMARK(BM_GreenwichTimeText);

}  // namespace
