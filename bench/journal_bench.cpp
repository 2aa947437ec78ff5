/*
 * Times the journal in memory and on disk: appending entries at several lengths, then saving and
 * opening a file of 100000 lines. Fill builds the starting journal for each benchmark from
 * TypicalEntry's lines. The two file benchmarks work in a temporary folder of their own and report
 * throughput from the size of the saved file. Opening needs a file to read, so that benchmark
 * saves one before its timed loop.
 */
#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <string>

#include "journal/journal.hpp"
#include "journal/journal_file.hpp"

namespace {

namespace fs = std::filesystem;
using didada::Journal;

// The number makes the entries' texts differ from one another.
std::string TypicalEntry(std::size_t i) {
  return didada::JournalEntry("CQ CQ DE RA3AAA " + std::to_string(i), "14,0", "05:03:2024__06:07:02");
}

void Fill(Journal& journal, std::size_t lines) {
  journal.Clear();
  for (std::size_t i = 0; i < lines; ++i) journal.Append(TypicalEntry(i));
}

// Appending on top of a journal that already holds range(0) lines: flat in the journal's
// length. The journal is refilled now and then so that it stays near that length.
void BM_JournalAppend(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  Journal journal;
  Fill(journal, lines);
  // Built once outside the loop, so formatting an entry is not part of the measured time.
  const std::string entry = TypicalEntry(0);
  std::size_t appended = 0;
  for (auto _ : state) {
    journal.Append(entry);
    if (++appended == 100000) {
      // The refill appends up to 100000 lines, which would swamp the cost of a single append if it
      // were timed.
      state.PauseTiming();
      Fill(journal, lines);
      appended = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JournalAppend)->Arg(10)->Arg(10000)->Arg(100000);

// Owns a uniquely named temporary folder and deletes it with its contents when the benchmark
// function ends.
class JournalFolder {
 public:
  JournalFolder() {
    std::string pattern = (fs::temp_directory_path() / "didada-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer, and `pattern`
    // then holds the real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~JournalFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path File() const { return path_ / "journal.txt"; }

 private:
  fs::path path_;
};

constexpr std::size_t kFileLines = 100000;

// Includes the flush to disk that makes the save safe against a crash.
void BM_SaveJournal(benchmark::State& state) {
  const JournalFolder folder;
  Journal journal;
  Fill(journal, kFileLines);
  for (auto _ : state) {
    const didada::FileResult<void> saved = didada::SaveJournal(folder.File(), journal);
    if (!saved) state.SkipWithError(saved.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(folder.File())));
}
BENCHMARK(BM_SaveJournal)->Unit(benchmark::kMillisecond);

void BM_OpenJournal(benchmark::State& state) {
  const JournalFolder folder;
  Journal journal;
  Fill(journal, kFileLines);
  const didada::FileResult<void> saved = didada::SaveJournal(folder.File(), journal);
  // An error set before the loop keeps the loop from running.
  if (!saved) state.SkipWithError(saved.error().message.c_str());
  for (auto _ : state) {
    // A new journal for each pass, so its construction and destruction are timed along with the
    // reading.
    Journal opened;
    const didada::FileResult<didada::JournalOpened> read = didada::OpenJournal(folder.File(), opened);
    if (!read) {
      state.SkipWithError(read.error().message.c_str());
    } else if (*read != didada::JournalOpened::Loaded) {
      state.SkipWithError("the saved journal file is missing");
    }
    benchmark::DoNotOptimize(opened.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(folder.File())));
}
BENCHMARK(BM_OpenJournal)->Unit(benchmark::kMillisecond);

}  // namespace
