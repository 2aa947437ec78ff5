/*
 * Loads a journal file into a fresh Journal, prints its lines and, if asked, writes it out again.
 * Saving comes last, so the lines are already printed when a save fails. Failures of either file
 * leave as an InputError.
 */
#include <array>
#include <cstdio>
#include <filesystem>

#include "cli/cli_support.hpp"
#include "journal/journal.hpp"
#include "journal/journal_file.hpp"

namespace didada::cli {

int RunJournal(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli journal --open FILE [--save FILE]\n"
        "Opens a journal file as \"Открыть ЖУРНАЛ\" does into an empty journal, prints its lines newest\n"
        "first, and with --save writes them as \"Сохранить ЖУРНАЛ\" does.");
    return 0;
  }
  constexpr std::array<std::string_view, 2> kValues = {"--open", "--save"};
  const ParsedArgs parsed = ParseArgs(args, kValues, {});
  if (!parsed.positional.empty()) throw InputError("unexpected argument " + std::string(parsed.positional[0]));
  // Needed because Value would otherwise fall back to an empty path.
  if (!parsed.Has("--open")) throw InputError("--open FILE is required");

  Journal journal;
  const std::filesystem::path file(parsed.Value("--open", ""));
  const FileResult<JournalOpened> opened = OpenJournal(file, journal);
  if (!opened) throw InputError("cannot read " + file.string() + ": " + opened.error().message);
  // OpenJournal reports a missing file as a success with its own value, so the error check above
  // does not catch it.
  if (*opened == JournalOpened::Missing) throw InputError("no journal file " + file.string());
  // Index 0 is the newest line, which gives the order the help promises.
  for (std::size_t i = 0; i < journal.size(); ++i) PrintLine(journal.line(i));
  if (parsed.Has("--save")) {
    const FileResult<void> saved = SaveJournal(std::filesystem::path(parsed.Value("--save", "")), journal);
    if (!saved) throw InputError("journal not saved: " + saved.error().message);
  }
  return 0;
}

}  // namespace didada::cli
