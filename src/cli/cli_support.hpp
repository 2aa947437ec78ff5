#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace didada::cli {

// Bad input: printed as one line on standard error, exit status 2.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::span<const std::string_view>;

// A UTF-8 argument as Windows-1251; a character Windows-1251 cannot hold is an InputError
// naming it.
std::string ArgToCp1251(std::string_view utf8);

// Prints Windows-1251 text as one UTF-8 line on standard output.
void PrintLine(std::string_view cp1251);

// True when the arguments ask for the subcommand's help.
bool WantsHelp(Args args);

// Reads a whole file given on the command line; a missing or unreadable file is an InputError.
std::string ReadInputFile(std::string_view path);

// Splits options of the form "--name VALUE" and "--flag" from positional arguments.
struct ParsedArgs {
  std::vector<std::string_view> positional;
  std::vector<std::pair<std::string_view, std::string_view>> options;  // name, value ("" for a flag)
  bool Has(std::string_view name) const;
  std::string_view Value(std::string_view name, std::string_view fallback) const;
};
// valueOptions take a value, flagOptions do not; anything else starting with "--" is an
// InputError. "--" ends the options.
ParsedArgs ParseArgs(Args args, std::span<const std::string_view> valueOptions,
                     std::span<const std::string_view> flagOptions);

// Subcommands: each returns the exit status.
int RunPattern(Args args);
int RunDecode(Args args);
int RunTranslate(Args args);
int RunNumber(Args args);
int RunGmt(Args args);
int RunFrequency(Args args);
int RunSettings(Args args);
int RunReceive(Args args);
int RunJournal(Args args);
int RunLog(Args args);

}  // namespace didada::cli
