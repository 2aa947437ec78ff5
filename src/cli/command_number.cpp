#include <cstdio>

#include "cli/cli_support.hpp"
#include "text/number.hpp"

namespace didada::cli {

int RunNumber(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli number TEXT\n"
        "Reads TEXT the way the station reads a number from a settings field and prints the value the\n"
        "way it writes a measured frequency (\"3,5\" reads as 35, \"+3\" as 3, \"ПЧ\" as 0).");
    return 0;
  }
  // A settings text may start with "-": everything here is the TEXT, not an option.
  if (args.size() != 1) throw InputError("expects exactly one TEXT");
  PrintLine(RealToText(TextToReal(ArgToCp1251(args[0]))));
  return 0;
}

}  // namespace didada::cli
