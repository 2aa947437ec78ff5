#pragma once

#include <optional>
#include <string>
#include <vector>

namespace didada {

// What the station program was asked to do on its command line.
struct CommandLine {
  bool showBuildInfo = false;  // first argument exactly "/i"
  bool showHelp = false;
  std::string port = "/dev/parport0";
  std::optional<std::string> dataDir;  // default: the platform's per-user data folder
  std::string keyLog;                  // empty: no key log
};

// Arguments after the program name, UTF-8. Unknown arguments are ignored, as the station has
// always done; an option missing its value is ignored too.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text of --help.
const char* CommandLineUsage();

}  // namespace didada
