/*
 * Turns the program's arguments into a CommandLine, or into one error line. Flags are matched
 * directly; options with a value are looked up in a table whose store functions check the value
 * and write it into the result. The first failure ends the parsing, and the result then still
 * carries whatever was taken before it. Nothing is opened or started here, so the caller must look
 * at the error before it acts on the other fields.
 */
#include "station/command_line.hpp"

#include <array>
#include <string_view>

#include "netkeyer/net_keyer_address.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_table.hpp"

namespace didada {
namespace {

// One row of the option table. The store function is a plain pointer, so a lambda used as a row
// must capture nothing.
struct ValueOption {
  std::string_view name;
  // "" when the value was taken, otherwise the error line (UTF-8).
  std::string (*store)(CommandLine& line, std::string value);
};

std::string StoreRig(CommandLine& line, std::string value) {
  // The rig is written only after the parse succeeded; a bad address leaves the field as it was.
  RigAddressResult parsed = ParseRigAddressUtf8(value);
  if (!parsed) return "--rig: " + Cp1251ToUtf8(parsed.error().text);
  line.rig = *parsed;
  return {};
}

std::string StorePort(CommandLine& line, std::string value) {
  auto parsed = ParsePortSpec(value);
  if (!parsed) return "--port: " + Cp1251ToUtf8(PortSpecErrorText(parsed.error()));
  line.port = std::move(*parsed);
  return {};
}

std::string StoreKeyerMode(CommandLine& line, std::string value) {
  // The result goes into the field before it is checked, so an unknown mode also clears one set by
  // an earlier --keyer-mode.
  line.keyerMode = ParsePaddleMode(value);
  if (!line.keyerMode) return "--keyer-mode: '" + value + "' is none of iambic-a, iambic-b, ultimatic, bug, straight";
  return {};
}

std::string StoreNetKeyer(CommandLine& line, std::string value) {
  // Parsed only to check it: the text itself is kept, so whoever uses netKeyer has to parse it
  // again.
  const NetKeyerAddressResult parsed = ParseNetKeyerAddress(value);
  if (!parsed.error.empty()) return "--net-keyer: " + parsed.error;
  line.netKeyer = std::move(value);
  return {};
}

constexpr std::array kValueOptions = {
    ValueOption{"--port", &StorePort},
    ValueOption{"--data-dir",
                [](CommandLine& line, std::string value) {
                  line.dataDir = std::move(value);
                  return std::string();
                }},
    ValueOption{"--key-log",
                [](CommandLine& line, std::string value) {
                  line.keyLog = std::move(value);
                  return std::string();
                }},
    ValueOption{"--rig", &StoreRig},
    ValueOption{"--net-keyer", &StoreNetKeyer},
    ValueOption{"--keyer-mode", &StoreKeyerMode},
};

// Valid UTF-8 without control characters: what can be shown back in a message and used as
// a port name or a path.
bool Readable(std::string_view argument) {
  for (std::size_t i = 0; i < argument.size();) {
    const cp1251::Utf8Char c = cp1251::DecodeUtf8At(argument, i);
    if (!c.wellFormed || c.code < 0x20 || c.code == 0x7F) return false;
    i += c.length;
  }
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Only the first place counts: "/i" further along ends as an unexpected argument.
  if (!args.empty() && args[0] == "/i") {
    line.showBuildInfo = true;
    return line;
  }
  // Returns a copy of the line with the error set, so each failing branch can leave the parser in
  // a single statement.
  const auto fail = [&line](std::string text) {
    line.error = std::move(text);
    return line;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reports the argument's position, counted from 1, instead of its text, because these bytes
    // cannot be shown back.
    if (!Readable(a)) return fail("argument " + std::to_string(i + 1) + " is not readable text (UTF-8 expected)");
    if (a == "--help" || a == "-h") {
      // Parsing goes on after a flag, so "--help --nonsense" gives both showHelp and an error.
      line.showHelp = true;
      continue;
    }
    if (a == "--version") {
      line.showVersion = true;
      continue;
    }
    // Without "=" find returns npos and the name is the whole argument. Only the first "=" cuts:
    // "--data-dir=a=b" gives the name "--data-dir" and the value "a=b".
    const std::string_view name = std::string_view(a).substr(0, a.find('='));
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : kValueOptions) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) {
      // The flags above match whole arguments only, so "--help=1" gets this far and is reported as
      // the unknown option '--help'.
      if (a.starts_with("-")) return fail("unknown option '" + std::string(name) + "'");
      return fail("unexpected argument '" + a + "'");
    }
    std::string value;
    if (name.size() < a.size()) {
      value = a.substr(name.size() + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // Moving i on consumes the value, so the loop does not read it again as an argument. It
      // needs its own Readable check, since so far only the option itself was checked.
      value = args[++i];
      if (!Readable(value)) return fail("the value of " + std::string(name) + " is not readable text (UTF-8 expected)");
    }
    // Reached by "--port=", by "--port" at the end of the line and by "--port --rig", where the
    // next argument is left alone.
    if (value.empty()) return fail("option '" + std::string(name) + "' needs a value");
    // An option given twice is stored twice, so the later value wins.
    if (std::string error = option->store(line, std::move(value)); !error.empty()) return fail(std::move(error));
  }
  return line;
}

// The text is a string literal: the pointer stays valid for the whole run and must not be freed.
const char* CommandLineUsage() {
  return "usage: didada [--port PORT] [--rig HOST[:PORT]] [--net-keyer off|[HOST:]PORT] [--data-dir DIR]\n"
         "              [--key-log FILE] [--keyer-mode MODE]\n"
         "       didada /i         (what the program was built with)\n"
         "       didada --version\n"
         "\n"
         "  --port PORT      /dev/parportN: a parallel port through ppdev (default: the port last\n"
         "                   chosen in the window, else /dev/parport0);\n"
         "                   serial:DEVICE[,key=dtr|rts][,ptt[=rts|dtr]][,lead=MS][,tail=MS]\n"
         "                          [,in=cts|dsr|dcd][,invert][,freq=cts|dsr|dcd][,power=dtr|rts]\n"
         "                          [,dit=LINE,dah=LINE | ,handkey=LINE][,paddle-invert]:\n"
         "                   a serial port keyed on a modem line (default key=dtr, in=cts), e.g.\n"
         "                   serial:/dev/ttyUSB0,ptt=rts,lead=20; the device needs the dialout group;\n"
         "                   loopback: the station hears what it keys;\n"
         "                   replay:FILE: the received signal from a timing file ('mark 60ms', 'space 180ms');\n"
         "                   audio[:DEVICE]: the radio's audio through the sound card's input (a PortAudio\n"
         "                   index or part of a device name), decoded from the CW tone;\n"
         "                   wav:FILE: a WAV recording decoded in real time;\n"
         "                   winkeyer:DEVICE: a WinKeyer keys the radio with its own timing;\n"
         "                   audio...+KEYPORT or wav:FILE+KEYPORT: the input from the audio, the keying\n"
         "                   line on KEYPORT, e.g. audio:USB+serial:/dev/ttyUSB0\n"
         "  --rig HOST[:PORT] read the working frequency from hamlib's rigctld (default port 4532),\n"
         "                   e.g. 127.0.0.1 or [::1]:4533; default: the rig in the preferences\n"
         "  --net-keyer off|[HOST:]PORT\n"
         "                   where loggers send the text they key (UDP, default 127.0.0.1:6789, or\n"
         "                   the preference); HOST another than loopback takes only the senders the\n"
         "                   preferences allow; off: no keying from loggers\n"
         "  --data-dir DIR   folder of the settings and journal files\n"
         "                   (default: the per-user data folder, ~/.local/share/didada)\n"
         "  --key-log FILE   record every write of the keying line as '<microseconds> <0|1>'\n"
         "  --keyer-mode MODE  how a paddle keys, for this run: iambic-a, iambic-b (default),\n"
         "                   ultimatic, bug or straight (default: the mode in the preferences)\n"
         "\n"
         "The station needs a graphical desktop. It keys its start-up letter 1.3 s after every\n"
         "start, so a connected transmitter sends it.\n";
}

}  // namespace didada
