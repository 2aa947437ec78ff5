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
  if (!parsed.Has("--open")) throw InputError("--open FILE is required");

  Journal journal;
  std::string error;
  const std::filesystem::path file(parsed.Value("--open", ""));
  switch (OpenJournal(file, journal, &error)) {
    case JournalOpenResult::Missing:
      throw InputError("no journal file " + file.string());
    case JournalOpenResult::Unreadable:
      throw InputError("cannot read " + file.string() + ": " + error);
    case JournalOpenResult::Loaded:
      break;
  }
  for (std::size_t i = 0; i < journal.size(); ++i) PrintLine(journal.line(i));
  if (parsed.Has("--save")) {
    if (!SaveJournal(std::filesystem::path(parsed.Value("--save", "")), journal, &error)) {
      throw InputError("journal not saved: " + error);
    }
  }
  return 0;
}

}  // namespace didada::cli
