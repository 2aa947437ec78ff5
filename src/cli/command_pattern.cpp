/*
 * Turns one command-line text into its key pattern: the argument is converted to Windows-1251,
 * then upper-cased, then keyed and printed as a single line; any other number of texts is refused
 * with InputError.
 */
#include <cstdio>

#include "cli/cli_support.hpp"
#include "text/upper_case.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada::cli {

int RunPattern(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli pattern TEXT\n"
        "Prints the key pattern of TEXT (one character per Morse unit, 1 key down, 0 key up) after the\n"
        "typing line's upper-casing.");
    return 0;
  }
  const ParsedArgs parsed = ParseArgs(args, {}, {});
  if (parsed.positional.size() != 1) throw InputError("expects exactly one TEXT");
  PrintLine(MakeKeyPattern(UpperCaseTypingText(ArgToCp1251(parsed.positional[0]))));
  return 0;
}

}  // namespace didada::cli
