#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/temp_folder.hpp"

namespace didada::testing {

// What one run of didada-cli gave.
struct CliResult {
  int status = -1;  // the exit status; -1 when it did not exit (a signal)
  std::string out;
  std::string err;
};

// The argument in single quotes for the shell, a ' inside as '\''.
inline std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs the command-line tool at `program` with `args`, `input` on its standard input; its
// output is caught in files of `folder`.
inline CliResult RunCli(const std::string& program, const TempFolder& folder, const std::vector<std::string>& args,
                        const std::string& input = "") {
  std::string command = ShellQuote(program);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  const auto in = folder.path() / "stdin";
  const auto out = folder.path() / "stdout";
  const auto err = folder.path() / "stderr";
  std::ofstream(in, std::ios::binary) << input;
  command += " <" + ShellQuote(in.string()) + " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

}  // namespace didada::testing
