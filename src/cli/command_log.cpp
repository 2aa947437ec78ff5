/*
 * Imports, exports and lists the contacts of the station's QSO log. RunLog picks the action from
 * the first positional argument, and each action gets the log from OpenLog, which finds its folder
 * through DataFolder. A failure that stops the action leaves as an InputError, while single
 * records refused in an import are reported on standard error and do not stop it.
 */
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "cli/cli_support.hpp"
#include "files/data_files.hpp"
#include "log/adif.hpp"
#include "log/band_plan.hpp"
#include "log/qso_log.hpp"
#include "log/utc_time.hpp"

namespace didada::cli {
namespace {

// RunLog prints this through data(), which needs the terminating zero. It is there because the
// view covers a whole literal; a part of one would print too far.
constexpr std::string_view kHelp =
    "usage: didada-cli log import FILE.adi|FILE.adx [--data-dir DIR]\n"
    "       didada-cli log export FILE.adi|FILE.adx [--data-dir DIR]\n"
    "       didada-cli log list [--data-dir DIR]\n"
    "The station's QSO log, log.sqlite in the data folder (DIR, else $XDG_DATA_HOME/didada, else\n"
    "~/.local/share/didada). The form of FILE comes from its extension: .adi, the plain exchange format\n"
    "(Cyrillic transliterated), or .adx, its XML form (Cyrillic kept in the _INTL fields). import adds\n"
    "the contacts not yet in the log and says how many were added, skipped as duplicates and refused\n"
    "(each refused record by its line, on standard error); list prints one contact a line: UTC date and\n"
    "time, call, frequency in MHz, band, RST sent and received.";

// Tried in order: --data-dir, XDG_DATA_HOME, HOME. The option's folder is used as given, while
// "didada" is added under the other two. A variable set to nothing counts as not set.
std::filesystem::path DataFolder(const ParsedArgs& parsed) {
  if (parsed.Has("--data-dir")) return std::filesystem::path(parsed.Value("--data-dir", ""));
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
    return std::filesystem::path(xdg) / "didada";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw InputError("no data folder: HOME is not set (give --data-dir DIR)");
  return std::filesystem::path(home) / ".local" / "share" / "didada";
}

// With create false a missing log is an error, raised before any folder is made, so a mistyped
// --data-dir in export or list leaves nothing behind. Import passes true and may start a new log.
std::unique_ptr<QsoLog> OpenLog(const ParsedArgs& parsed, bool create) {
  const std::filesystem::path folder = DataFolder(parsed);
  if (!create && !std::filesystem::exists(LogFilePath(folder)))
    throw InputError("no log " + LogFilePath(folder).string());
  // A failure to make the folder is not reported here; QsoLog::Open comes next and its error is
  // the one shown.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  FileResult<std::unique_ptr<QsoLog>> log = QsoLog::Open(LogFilePath(folder));
  if (!log) throw InputError(log.error().message);
  return std::move(*log);
}

AdifForm FormOf(std::string_view file) {
  const std::optional<AdifForm> form = AdifFormOf(std::filesystem::path(file));
  if (!form) throw InputError(std::string(file) + ": the file name must end in .adi or .adx");
  return *form;
}

// Stands in for an empty value so that a line of the list keeps its number of columns.
std::string Field(const std::string& text) { return text.empty() ? "-" : text; }

int Import(const ParsedArgs& parsed, std::string_view file) {
  const AdifForm form = FormOf(file);
  const FileResult<std::string> bytes = ReadWholeFile(std::filesystem::path(file));
  if (!bytes) throw InputError(bytes.error().message);
  const AdifReadResult read = ReadAdif(*bytes, form);
  // Opened after the file name and contents have been accepted, so an unreadable FILE does not
  // create a data folder.
  const std::unique_ptr<QsoLog> log = OpenLog(parsed, true);
  const FileResult<ImportCounts> counts = log->Import(read.records);
  if (!counts) throw InputError("nothing imported: " + counts.error().message);
  // Reached only once the import has succeeded. The refusals go to standard error, which leaves
  // the counts alone on standard output.
  for (const AdifProblem& problem : read.refused)
    std::fprintf(stderr, "%s:%zu: %s\n", std::string(file).c_str(), problem.line, problem.reason.c_str());
  std::printf("added %zu, skipped as duplicates %zu, refused %zu\n", counts->added, counts->duplicates,
              read.refused.size());
  return 0;
}

int Export(const ParsedArgs& parsed, std::string_view file) {
  // Settled first, so a wrong extension is refused before the log is opened.
  const AdifForm form = FormOf(file);
  const std::unique_ptr<QsoLog> log = OpenLog(parsed, false);
  const FileResult<std::vector<QsoRecord>> all = log->All();
  if (!all) throw InputError(all.error().message);
  const std::string text = WriteAdif(*all, form, {DIDADA_VERSION, static_cast<std::int64_t>(std::time(nullptr))});
  if (const FileResult<void> written = WriteFileAtomically(std::filesystem::path(file), text); !written)
    throw InputError(written.error().message);
  std::printf("exported %zu contacts to %s\n", all->size(), std::string(file).c_str());
  return 0;
}

int List(const ParsedArgs& parsed) {
  const std::unique_ptr<QsoLog> log = OpenLog(parsed, false);
  const FileResult<std::vector<QsoRecord>> all = log->All();
  if (!all) throw InputError(all.error().message);
  for (const QsoRecord& r : *all) {
    // A frequency of 0 or less counts as not known and prints as a dash.
    const std::string frequency = r.frequencyHz > 0 ? MegahertzText(r.frequencyHz) : "-";
    // The temporary strings live until printf returns, so their c_str() pointers hold for the
    // whole call.
    std::printf("%s %s %s %s %s %s\n", UtcDisplayText(r.startUtc).c_str(), r.call.c_str(), frequency.c_str(),
                Field(r.band).c_str(), Field(r.rstSent).c_str(), Field(r.rstReceived).c_str());
  }
  return 0;
}

}  // namespace

int RunLog(Args args) {
  if (WantsHelp(args)) {
    std::puts(kHelp.data());
    return 0;
  }
  constexpr std::array<std::string_view, 1> kValues = {"--data-dir"};
  const ParsedArgs parsed = ParseArgs(args, kValues, {});
  const auto& p = parsed.positional;
  if (p.empty()) throw InputError("import, export or list is required (see didada-cli log --help)");
  // Guarantees that p[1] exists for the two calls below.
  if ((p[0] == "import" || p[0] == "export") && p.size() != 2)
    throw InputError(std::string(p[0]) + " takes one FILE.adi or FILE.adx");
  if (p[0] == "import") return Import(parsed, p[1]);
  if (p[0] == "export") return Export(parsed, p[1]);
  if (p[0] == "list") {
    // p is not empty here and its size is not 1, so p[1] exists.
    if (p.size() != 1) throw InputError("unexpected argument " + std::string(p[1]));
    return List(parsed);
  }
  throw InputError("unknown log command " + std::string(p[0]) + " (import, export or list)");
}

}  // namespace didada::cli
