// The QSO log's speed and size: 100 000 contacts imported from an exchange-format file into an
// empty log, exported again in both forms, and the size of the log file; and contacts logged
// one at a time, each its own transaction on the disk, as the panel logs them. A plain program:
// each figure is one run over a real temporary folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "log/adif.hpp"
#include "log/qso_log.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// The contacts for every measurement come from one set of this size, and the import checks compare
// their counts with it exactly.
constexpr std::size_t kContacts = 100'000;
// Must not exceed kContacts, because the one-at-a-time loop indexes the made contacts with it
// unchecked.
constexpr std::size_t kOneByOne = 500;

// Reads the clock anew on each call, so a figure used more than once is stored first.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Everything derives from the index, so each run makes the same records. No two are equal: the
// start time and serial number rise with every contact.
std::vector<didada::QsoRecord> MakeContacts(std::size_t count) {
  static const char* kNames[] = {"Иван", "John", "Жора", "Hans", "Пётр"};
  static const char* kQth[] = {"Москва", "Boston", "Щёлково", "Berlin", "Новосибирск"};
  std::vector<didada::QsoRecord> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    didada::QsoRecord r;
    // Index 27 gives "R7ABB": 27 % 10 is 7, 27 % 26 is 1 and 27 / 26 % 26 is 1. The calls repeat
    // after 3380 contacts, so a call alone does not identify a contact.
    r.call =
        "R" + std::to_string(i % 10) + "A" + static_cast<char>('A' + i % 26) + static_cast<char>('A' + i / 26 % 26);
    // Contacts start 90 s apart and last 60 s, which leaves 30 s between them.
    r.startUtc = 1'700'000'000 + static_cast<std::int64_t>(i) * 90;
    r.endUtc = r.startUtc + 60;
    // Steps through 14.000 to 14.069 MHz in 1 kHz steps, so it agrees with the fixed band.
    r.frequencyHz = 14'000'000 + static_cast<std::int64_t>(i % 70) * 1000;
    r.band = "20m";
    r.rstReceived = "579";
    r.name = kNames[i % 5];
    r.qth = kQth[i % 5];
    r.locator = "KO85";
    r.serialSent = static_cast<std::int64_t>(i + 1);
    r.comment = "tnx fer QSO";
    r.stationCall = "UA3AAA";
    records.push_back(std::move(r));
  }
  return records;
}

// A file that does not exist sets the error code and counts as zero, so the sum works whether or
// not SQLite's side files are present.
std::uintmax_t LogBytes(const std::filesystem::path& folder) {
  std::uintmax_t total = 0;
  for (const char* name : {"log.sqlite", "log.sqlite-wal", "log.sqlite-shm"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(folder / name, ec);
    if (!ec) total += size;
  }
  return total;
}

// Never returns, so callers can use a result right after checking it.
[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "bench_log: %s\n", message.c_str());
  std::exit(1);
}

}  // namespace

int main() {
  // mkdtemp replaces the X characters in place, so the string must be writable and the folder path
  // is taken from it only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "didada-log-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) Die("mkdtemp failed");
  const std::filesystem::path folder = pattern;
  const std::vector<didada::QsoRecord> contacts = MakeContacts(kContacts);
  std::printf("contacts: %zu\n", kContacts);

  const std::string adi = didada::WriteAdif(contacts, didada::AdifForm::Adi, {"bench", 0});
  std::printf("file: %.1f MB .adi\n", static_cast<double>(adi.size()) / 1e6);
  for (const didada::AdifForm form : {didada::AdifForm::Adi, didada::AdifForm::Adx}) {
    const char* name = form == didada::AdifForm::Adi ? ".adi" : ".adx";
    const std::filesystem::path sub = folder / (std::string("import") + name);
    std::filesystem::create_directories(sub);
    // Made before the clock starts, so writing the input is not part of the import figures.
    const std::string text = didada::WriteAdif(contacts, form, {"bench", 0});
    auto log = didada::QsoLog::Open(didada::LogFilePath(sub));
    if (!log) Die(log.error().message);

    auto start = Clock::now();
    const didada::AdifReadResult read = didada::ReadAdif(text, form);
    const double parse = Seconds(start);
    start = Clock::now();
    const auto counts = (*log)->Import(read.records);
    const double import = Seconds(start);
    // A single contact dropped or taken for a duplicate also ends the run, since the rates divide
    // by the full count.
    if (!counts || counts->added != kContacts) Die("import failed");
    // The whole rate comes from the summed times: 0.5 s to read and 1.5 s to import give 200 000,
    // 66 667 and 50 000 records/s.
    std::printf("import %s: read %.0f records/s, into the log %.0f records/s, whole %.0f records/s\n", name,
                kContacts / parse, kContacts / import, kContacts / (parse + import));

    start = Clock::now();
    const auto all = (*log)->All();
    const double query = Seconds(start);
    start = Clock::now();
    const std::string out = didada::WriteAdif(*all, form, {"bench", 0});
    const double write = Seconds(start);
    std::printf("export %s: from the log %.0f records/s, written %.0f records/s, whole %.0f records/s (%.1f MB)\n",
                name, kContacts / query, kContacts / write, kContacts / (query + write),
                static_cast<double>(out.size()) / 1e6);
    // Destroys the log before its files are measured; SQLite normally folds the write-ahead log
    // into the main file when the last connection closes.
    log->reset();
    std::printf("database %s: %.1f MB for %zu contacts (%.0f bytes a contact)\n", name,
                static_cast<double>(LogBytes(sub)) / 1e6, kContacts, static_cast<double>(LogBytes(sub)) / kContacts);
  }

  // Re-import of the same file: every contact a duplicate.
  {
    // "import.adi" is the folder the loop's first pass made, not an exchange file, so this opens
    // the log already filled there.
    auto log = didada::QsoLog::Open(didada::LogFilePath(folder / "import.adi"));
    if (!log) Die(log.error().message);
    const auto start = Clock::now();
    const auto counts = (*log)->Import(contacts);
    if (!counts || counts->duplicates != kContacts) Die("re-import failed");
    std::printf("re-import, all duplicates: %.0f records/s\n", kContacts / Seconds(start));
  }

  // One at a time, each committed to the disk before the next (the panel's "Записать").
  {
    std::filesystem::create_directories(folder / "one");
    // A fresh folder gives an empty log, so contacts imported earlier cannot count as duplicates
    // here.
    auto log = didada::QsoLog::Open(didada::LogFilePath(folder / "one"));
    if (!log) Die(log.error().message);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < kOneByOne; ++i)
      if (!(*log)->Add(contacts[i])) Die("add failed");
    const double seconds = Seconds(start);
    // For example, 2 s for the 500 contacts prints 250 contacts/s and 4.00 ms a contact.
    std::printf("logged one at a time: %.0f contacts/s (%.2f ms a contact)\n", kOneByOne / seconds,
                seconds * 1000 / kOneByOne);
  }
  // Runs after the blocks above have ended, so their logs are already destroyed when the files go.
  std::filesystem::remove_all(folder);
  return 0;
}
