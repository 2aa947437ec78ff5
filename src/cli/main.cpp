// didada-cli: the station's core for scripts and for checking by hand. Arguments and output
// are UTF-8; the core works in Windows-1251 inside.
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/cli_support.hpp"

namespace didada::cli {
int RunAudio(Args args);  // command_audio.cpp
}  // namespace didada::cli

namespace {

// Printed through data() with fputs, which needs a terminating zero: the view has to keep covering
// a whole string literal, not a part of one.
constexpr std::string_view kUsage =
    "usage: didada-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  pattern TEXT                       Morse key pattern of TEXT (upper-cased as the typing line does)\n"
    "  decode [--lang ru|en] TEXT         decode a receive line of signs (\"_#$_\" ...)\n"
    "  translate [--q] [--rl] TEXT        expand Q-codes (--q) and amateur abbreviations (--rl)\n"
    "  number TEXT                        read TEXT as a settings number and print it back\n"
    "  receive [--lang ru|en] [--q] [--rl] [--lookback] [FILE]\n"
    "                                     decode a timeline of 'mark N' / 'space N' runs in loop passes\n"
    "  audio [--lang ru|en] [--q] [--rl] [--pitch HZ] [--squelch auto|off|DB]\n"
    "        [--hard | --receiver [--regenerate]] FILE.wav\n"
    "                                     decode the CW tone of a WAV recording\n"
    "  gmt --local \"YYYY-MM-DD hh:mm:ss\" [--tz TEXT]\n"
    "                                     Greenwich time text for a local clock reading\n"
    "  frequency N MULTIPLIER IF          measured working frequency after a gate of N level changes\n"
    "  settings [--load FILE] [--save FILE]\n"
    "                                     print (and write) the station settings\n"
    "  journal --open FILE [--save FILE]  print (and write) a journal file, newest line first\n"
    "  log import|export FILE.adi|FILE.adx [--data-dir DIR]\n"
    "  log list [--data-dir DIR]          the QSO log: ADIF in and out, one contact a line\n"
    "\n"
    "Every command answers --help. Exit status: 0 success, 2 bad input.\n";

// One entry of the dispatch table. The function gets the arguments after the command name, and its
// result becomes the exit status of the process.
struct Command {
  std::string_view name;
  int (*run)(didada::cli::Args);
};

// Searched from the top by exact name. The usage text above is separate and not built from this
// table, so a new command needs an entry in both.
constexpr Command kCommands[] = {
    {"pattern", didada::cli::RunPattern},
    {"decode", didada::cli::RunDecode},
    {"translate", didada::cli::RunTranslate},
    {"number", didada::cli::RunNumber},
    {"receive", didada::cli::RunReceive},
    {"gmt", didada::cli::RunGmt},
    {"frequency", didada::cli::RunFrequency},
    {"settings", didada::cli::RunSettings},
    {"journal", didada::cli::RunJournal},
    {"audio", didada::cli::RunAudio},
    {"log", didada::cli::RunLog},
};

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name. The views point into argv, which lasts as long as main runs, so
  // nothing is copied.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    // A missing command counts as bad input, hence stderr and status 2; help that was asked for
    // goes to stdout with status 0.
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    try {
      // Drops the command name: for "number 3,5" the command sees one argument, "3,5".
      return command.run(didada::cli::Args(args).subspan(1));
    } catch (const didada::cli::InputError& error) {
      // Commands report bad input by throwing, and it is worded here in one place. argv[1] is the
      // same text as args[0], but zero-terminated as %s requires.
      std::fprintf(stderr, "didada-cli %s: %s\n", argv[1], error.what());
      return 2;
    }
  }
  std::fprintf(stderr, "didada-cli: unknown command %s (see didada-cli --help)\n", argv[1]);
  return 2;
}
