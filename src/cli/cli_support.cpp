/*
 * Shared groundwork for the subcommands: it sorts arguments into options and positionals, converts
 * between the terminal's UTF-8 and the station's Windows-1251, and reads input files. Input it
 * refuses leaves as an InputError. ParsedArgs holds views into the argument strings, so those
 * strings must outlive it.
 */
#include "cli/cli_support.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "text/cp1251.hpp"

namespace didada::cli {

std::string ArgToCp1251(std::string_view utf8) {
  auto bytes = Utf8ToCp1251(utf8);
  if (!bytes) {
    const Utf8ConversionError& error = bytes.error();
    // This value marks bytes that do not decode, so the message gives a position instead of a
    // character.
    if (error.character == 0xFFFD) {
      throw InputError("argument is not valid UTF-8 at byte " + std::to_string(error.offset));
    }
    std::string shown;
    if (error.offset < utf8.size()) {
      // Steps over continuation bytes (10xxxxxx) to quote the whole character: for C3 A9 end moves
      // from offset + 1 to offset + 2.
      std::size_t end = error.offset + 1;
      while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
      shown = " \"" + std::string(utf8.substr(error.offset, end - error.offset)) + "\"";
    }
    throw InputError("character " + CodePointName(error.character) + shown + " cannot be written in Windows-1251");
  }
  return std::move(*bytes);
}

void PrintLine(std::string_view cp1251) {
  const std::string utf8 = Cp1251ToUtf8(cp1251);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

bool WantsHelp(Args args) {
  for (std::string_view a : args) {
    if (a == "--help" || a == "-h") return true;
    // What follows "--" is positional, even a "--help".
    if (a == "--") break;
  }
  return false;
}

std::string ReadInputFile(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) throw InputError("cannot open " + std::string(path));
  std::ostringstream content;
  // An empty file sets failbit on content, not on in, and comes back as an empty string.
  content << in.rdbuf();
  if (in.bad()) throw InputError("cannot read " + std::string(path));
  return content.str();
}

bool ParsedArgs::Has(std::string_view name) const {
  for (const auto& [n, v] : options) {
    if (n == name) return true;
  }
  return false;
}

std::string_view ParsedArgs::Value(std::string_view name, std::string_view fallback) const {
  std::string_view value = fallback;
  for (const auto& [n, v] : options) {
    if (n == name) value = v;  // the last one counts
  }
  return value;
}

ParsedArgs ParseArgs(Args args, std::span<const std::string_view> valueOptions,
                     std::span<const std::string_view> flagOptions) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // One dash is not enough for an option, so "-5" is positional.
    if (optionsEnded || !a.starts_with("--")) {
      parsed.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    bool known = false;
    for (std::string_view v : valueOptions) {
      if (a == v) {
        // The next argument is the value whatever it looks like, so "--tz -3" works; ++i keeps it
        // from being parsed again.
        if (i + 1 >= args.size()) throw InputError(std::string(a) + " needs a value");
        parsed.options.emplace_back(a, args[++i]);
        known = true;
        break;
      }
    }
    if (known) continue;
    for (std::string_view f : flagOptions) {
      if (a == f) {
        parsed.options.emplace_back(a, std::string_view());
        known = true;
        break;
      }
    }
    if (!known) throw InputError("unknown option " + std::string(a));
  }
  return parsed;
}

}  // namespace didada::cli
