#include <benchmark/benchmark.h>
#include <span>
#include <string>
#include <string_view>

#include "text/replace_all.hpp"
#include "translate/abbreviation_table.hpp"
#include "translate/q_code_table.hpp"
#include "translate/translate.hpp"

namespace didada {
namespace {

// A typical general call as the receiver hands it over: ten words, three of them abbreviation
// keys repeated, two Q-codes, a call sign and a city.
constexpr std::string_view kGeneralCall = "_CQ__CQ__DE__RA3AAA__QTH__MOSCOW__QRA?__PSE__K__73_";

void BM_Translate(benchmark::State& state, TranslationSwitches switches) {
  for (auto _ : state) benchmark::DoNotOptimize(TranslateReceivedText(kGeneralCall, switches));
}
BENCHMARK_CAPTURE(BM_Translate, BothTables, TranslationSwitches{true, true});
BENCHMARK_CAPTURE(BM_Translate, QCodeOnly, TranslationSwitches{true, false});
BENCHMARK_CAPTURE(BM_Translate, AbbreviationsOnly, TranslationSwitches{false, true});
BENCHMARK_CAPTURE(BM_Translate, BothOff, TranslationSwitches{});

// The literal application of every row with ReplaceAll, for comparison with the skipping above.
void BM_EveryRowApplied(benchmark::State& state) {
  for (auto _ : state) {
    std::string text(kGeneralCall);
    for (std::span<const ReplacementRow> table :
         {std::span<const ReplacementRow>(QCodeTable), std::span<const ReplacementRow>(AbbreviationTable)}) {
      for (const ReplacementRow& row : table) ReplaceAll(text, row.search, row.replacement);
    }
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_EveryRowApplied);

}  // namespace
}  // namespace didada
