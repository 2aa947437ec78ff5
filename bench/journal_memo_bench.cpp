// A journal entry as the station makes it: built, put on top of the journal and prepended to
// the memo, with 10, 10 000 and 100 000 lines already there. The cost per entry should stay
// flat: the memo inserts one block and never rewrites its document.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>

#include "journal/journal.hpp"
#include "ui/journal_memo.hpp"
#include "ui/qt_text.hpp"

namespace {

QStringList Lines(int count) {
  QStringList lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    lines << QStringLiteral("_CQ__DE__R%1ABC_  14,0 МГц 22:12:2026__01:%2:00 GMT")
                 .arg(i % 10)
                 .arg(i % 60, 2, 10, QChar('0'));
  }
  return lines;
}

void BM_AppendJournalEntryThroughTheMemo(benchmark::State& state) {
  const int existing = static_cast<int>(state.range(0));
  didada::JournalMemo memo;
  memo.resize(760, 315);
  memo.show();
  const QStringList lines = Lines(existing);
  memo.setLines(lines);
  didada::Journal journal;
  std::vector<std::string> bytes;
  for (const QString& line : lines) bytes.push_back(didada::ToCp1251(line));
  journal.Replace(std::move(bytes));
  const std::string text = didada::ToCp1251(QStringLiteral("_PSE__QSY_"));
  for (auto _ : state) {
    std::string line = didada::JournalEntry(text, "14,0", "22:12:2026__01:02:03");
    memo.prependLine(didada::FromCp1251(line));
    journal.Append(std::move(line));
    QCoreApplication::processEvents();
  }
  state.counters["lines"] = static_cast<double>(journal.size());
}
BENCHMARK(BM_AppendJournalEntryThroughTheMemo)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
