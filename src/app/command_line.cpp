/*
 * Turns the argument list into a CommandLine in one pass from left to right, starting from the
 * struct's defaults, and holds the matching usage text. A repeated option overwrites the earlier
 * value.
 */
#include "app/command_line.hpp"

namespace didada {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Counts in first place only, and the remaining arguments are then not read.
  if (!args.empty() && args[0] == "/i") {
    line.showBuildInfo = true;
    return line;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // As the last argument, an option such as --port matches no branch below, so its default
    // stays.
    const bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      line.showHelp = true;
    } else if (a == "--port" && hasValue) {
      line.port = args[++i];
    } else if (a == "--data-dir" && hasValue) {
      line.dataDir = args[++i];
    } else if (a == "--key-log" && hasValue) {
      line.keyLog = args[++i];
    } else if (a.starts_with("--port=")) {
      // 7 is the length of "--port=", so "--port=loopback" gives "loopback"; the offsets below
      // follow their prefixes likewise.
      line.port = a.substr(7);
    } else if (a.starts_with("--data-dir=")) {
      line.dataDir = a.substr(11);
    } else if (a.starts_with("--key-log=")) {
      line.keyLog = a.substr(10);
    }
  }
  return line;
}

// The default port is written out here and in CommandLine; change both together.
const char* CommandLineUsage() {
  return "usage: didada [--port PORT] [--data-dir DIR] [--key-log FILE]\n"
         "       didada /i      (what the program was built with)\n"
         "\n"
         "  --port PORT      /dev/parportN (default /dev/parport0): a parallel port through ppdev;\n"
         "                   loopback: the station hears what it keys;\n"
         "                   replay:FILE: the received signal from a timing file ('mark 60ms', 'space 180ms')\n"
         "  --data-dir DIR   folder of the settings and journal files\n"
         "                   (default: the per-user data folder, ~/.local/share/didada)\n"
         "  --key-log FILE   record every write of the keying line as '<microseconds> <0|1>'\n";
}

}  // namespace didada
