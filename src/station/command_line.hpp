#pragma once

#include <optional>
#include <string>
#include <vector>

#include "paddle/paddle_mode.hpp"
#include "port/port_spec.hpp"
#include "rig/rig_address.hpp"

namespace didada {

// What the station program was asked to do on its command line.
struct CommandLine {
  bool showBuildInfo = false;  // first argument exactly "/i"; everything after it is ignored
  bool showHelp = false;
  bool showVersion = false;
  // The --port value; none: the port remembered in the preferences (or the first start's).
  std::optional<PortSpec> port;
  // The rigctld to read the working frequency from; none: the one in the preferences, if any.
  std::optional<RigAddress> rig;
  // --net-keyer: "off" or the loggers' server address, checked; none: the preference.
  std::optional<std::string> netKeyer;
  std::optional<std::string> dataDir;  // default: the platform's per-user data folder
  std::string keyLog;                  // empty: no key log
  // How the paddle keys, for this run; none: the mode in the preferences.
  std::optional<PaddleMode> keyerMode;
  // Not empty: the line cannot be followed (an unknown option, an option without its value,
  // an argument that is not UTF-8 text, a --port value that names no port); one line in UTF-8 naming the argument. The
  // program then says so and ends with status 2 before it opens a port or keys anything.
  std::string error;
};

// Arguments after the program name, UTF-8. Options take their value as the next argument or
// after "=" ("--port loopback", "--port=loopback"); a value may not be empty or start with "--".
// The first error found is the one reported.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text of --help.
const char* CommandLineUsage();

}  // namespace didada
