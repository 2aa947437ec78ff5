/*
 * Turns the text after "serial:" into a SerialOptions and back, and checks that its line
 * assignments can coexist. ParseSerialOptions splits the text at commas, fills the struct item by
 * item, and settles what depends on several items only after the last one is read. It then runs
 * the output check, fills in the default input line and runs the input check, in that order,
 * because the input check reads that default. FormatSerialOptions uses the same name tables and
 * default rule, so what it omits is what parsing fills in again.
 */
#include "port/serial_options.hpp"

#include <charconv>
#include <optional>
#include <sys/ioctl.h>

#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// The two tables also enforce direction: key=cts is refused simply because cts has no row among
// the output lines.
struct LineName {
  std::string_view name;
  ModemLine line;
};

constexpr LineName kOutputLines[] = {{"dtr", ModemLine::Dtr}, {"rts", ModemLine::Rts}};
// Row order matters here: DefaultInputLine offers the lines from first to last.
constexpr LineName kInputLines[] = {{"cts", ModemLine::Cts}, {"dsr", ModemLine::Dsr}, {"dcd", ModemLine::Dcd}};

constexpr std::string_view kNoDevice = "не указано устройство: нужно serial:/dev/ttyUSB0"_w;
// This list repeats the names tested in ParseSerialOptions, so a new item has to be added in both
// places.
constexpr std::string_view kUnknownItem =
    "неизвестный параметр (key=, ptt=, lead=, tail=, in=, invert, freq=, power=, dit=, dah=, handkey=, "
    "paddle-invert)"_w;
constexpr std::string_view kTwice = "параметр указан дважды"_w;
constexpr std::string_view kNotOutput = "линия выхода может быть только dtr или rts"_w;
constexpr std::string_view kNotInput = "линия входа может быть только cts, dsr или dcd"_w;
constexpr std::string_view kBadTime = "время в миллисекундах: целое число от 0 до 1000"_w;
constexpr std::string_view kSameOutput = "манипуляция и PTT на одной линии"_w;
constexpr std::string_view kSameSupply = "питание на линии манипуляции или PTT"_w;
constexpr std::string_view kSameInput = "сигнал и частотомер на одной линии"_w;
constexpr std::string_view kNeedsPtt = "lead и tail действуют только с ptt="_w;
constexpr std::string_view kSameKeyInput = "два входа ключа на одной линии"_w;
constexpr std::string_view kKeyOnSignal = "ключ на линии сигнала или частотомера"_w;
constexpr std::string_view kPaddleAndKey = "handkey= вместе с dit=/dah=: нужен либо ключ, либо манипулятор"_w;
constexpr std::string_view kHalfPaddle = "у манипулятора два контакта: нужны и dit=, и dah="_w;
constexpr std::string_view kInvertWithoutKey = "paddle-invert действует только с dit=, dah= или handkey="_w;

// kBadTime spells out the same limit in its text, so the two change together.
constexpr int kMaxMilliseconds = 1000;

template <std::size_t N>
std::optional<ModemLine> FindLine(const LineName (&names)[N], std::string_view name) {
  for (const LineName& row : names) {
    if (row.name == name) return row.line;
  }
  return std::nullopt;
}

// A line the table lacks, None included, gives an empty name, so optional lines such as the PTT
// are tested for None before they are printed.
template <std::size_t N>
std::string_view NameOf(const LineName (&names)[N], ModemLine line) {
  for (const LineName& row : names) {
    if (row.line == line) return row.name;
  }
  return {};
}

bool HasKeyInput(const SerialOptions& options) {
  return options.ditLine != ModemLine::None || options.dahLine != ModemLine::None ||
         options.handKeyLine != ModemLine::None;
}

// The received signal's line when `in=` is not given: cts, or with a key the first line the
// keys and the frequency counter leave free.
ModemLine DefaultInputLine(const SerialOptions& options) {
  // Without a key the frequency counter is not consulted: freq=cts with no in= gives cts twice,
  // and InputLineClash reports it.
  if (!HasKeyInput(options)) return ModemLine::Cts;
  // With dit=cts and dah=dsr the result is dcd; add freq=dcd and no line is left, so the result is
  // None.
  for (const LineName& row : kInputLines) {
    if (row.line != options.frequencyLine && row.line != options.ditLine && row.line != options.dahLine &&
        row.line != options.handKeyLine) {
      return row.line;
    }
  }
  return ModemLine::None;
}

std::optional<int> ParseMilliseconds(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters: "30ms" stops at "m" and fails. A number too big for
  // int fails through the error code.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars accepts a minus sign, so "-5" gets this far and is refused by the range.
  if (value < 0 || value > kMaxMilliseconds) return std::nullopt;
  return value;
}

}  // namespace

std::string_view OutputLineClash(const SerialOptions& options) {
  // Parsed options always have dtr or rts as the key line, so an absent PTT (None) never matches
  // it.
  if (options.pttLine == options.keyLine) return kSameOutput;
  // With only two output lines, a key and a PTT together leave none for the supply:
  // key=dtr,ptt=rts,power=rts ends in kSameSupply.
  if (options.supplyLine != ModemLine::None &&
      (options.supplyLine == options.keyLine || options.supplyLine == options.pttLine)) {
    return kSameSupply;
  }
  return {};
}

std::string_view InputLineClash(const SerialOptions& options) {
  const ModemLine keys[] = {options.ditLine, options.dahLine, options.handKeyLine};
  const bool anyKey = HasKeyInput(options);
  // Tested before the half-paddle rule, so handkey=dcd,dit=cts is reported as a key mixed with a
  // paddle, not as a missing dah.
  if (options.handKeyLine != ModemLine::None &&
      (options.ditLine != ModemLine::None || options.dahLine != ModemLine::None)) {
    return kPaddleAndKey;
  }
  if ((options.ditLine == ModemLine::None) != (options.dahLine == ModemLine::None)) return kHalfPaddle;
  // Past the previous check dit and dah are both set or both None, so testing one for None is
  // enough.
  if (options.ditLine != ModemLine::None && options.ditLine == options.dahLine) return kSameKeyInput;
  for (const ModemLine key : keys) {
    // Unused inputs are None too, and without this skip an absent dah would match an absent
    // frequency counter.
    if (key == ModemLine::None) continue;
    if (key == options.inputLine || key == options.frequencyLine) return kKeyOnSignal;
  }
  if (options.inputLine != ModemLine::None && options.frequencyLine == options.inputLine) return kSameInput;
  if (options.paddleInvert && !anyKey) return kInvertWithoutKey;
  return {};
}

int ModemLineBit(ModemLine line) {
  switch (line) {
    // A zero bit adds nothing when SerialPort ORs its input lines into a mask, and there a zero
    // PTT bit means that no PTT is wired.
    case ModemLine::None:
      return 0;
    case ModemLine::Dtr:
      return TIOCM_DTR;
    case ModemLine::Rts:
      return TIOCM_RTS;
    case ModemLine::Cts:
      return TIOCM_CTS;
    case ModemLine::Dsr:
      return TIOCM_DSR;
    case ModemLine::Dcd:
      return TIOCM_CD;
  }
  return 0;
}

Result<SerialOptions, SerialOptionError> ParseSerialOptions(std::string_view text) {
  SerialOptions options;
  // Both views are copied into strings, so the error does not depend on the caller's text staying
  // alive.
  const auto fail = [](std::string_view reason, std::string_view item) {
    return SerialOptionError{std::string(reason), std::string(item)};
  };

  const std::size_t comma = text.find(',');
  options.device = std::string(text.substr(0, comma));
  if (options.device.empty()) return fail(kNoDevice, text);

  // Which items were given, so that a repeat is an error rather than a silent override.
  bool seenKey = false, seenPtt = false, seenLead = false, seenTail = false, seenIn = false, seenInvert = false,
       seenFreq = false, seenPower = false, seenDit = false, seenDah = false, seenHandKey = false,
       seenPaddleInvert = false;
  bool pttAlone = false;
  std::string_view rest = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  // The condition only skips the loop when there is no comma; otherwise the loop ends by the break
  // or a return. A trailing comma leaves one empty item, which is refused as unknown.
  while (comma != std::string_view::npos) {
    const std::size_t next = rest.find(',');
    const std::string_view item = rest.substr(0, next);
    const std::size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    // Separates "ptt" from "ptt=": the first asks for the free line, the second has an empty value
    // and fails as kNotOutput.
    const bool hasValue = equals != std::string_view::npos;

    // Called before the value is looked at, so key=dtr,key=foo is reported as a repeat, not as a
    // bad line.
    const auto once = [&](bool& seen) {
      const bool repeated = seen;
      seen = true;
      return !repeated;
    };
    if (name == "key" && hasValue) {
      if (!once(seenKey)) return fail(kTwice, item);
      const auto line = FindLine(kOutputLines, value);
      if (!line) return fail(kNotOutput, item);
      options.keyLine = *line;
    } else if (name == "ptt") {
      if (!once(seenPtt)) return fail(kTwice, item);
      if (!hasValue) {
        // Only noted here, because a key= further on may still change which line is free.
        pttAlone = true;
      } else {
        const auto line = FindLine(kOutputLines, value);
        if (!line) return fail(kNotOutput, item);
        options.pttLine = *line;
      }
    } else if ((name == "lead" || name == "tail") && hasValue) {
      const bool lead = name == "lead";
      if (!once(lead ? seenLead : seenTail)) return fail(kTwice, item);
      const auto ms = ParseMilliseconds(value);
      if (!ms) return fail(kBadTime, item);
      (lead ? options.lead : options.tail) = std::chrono::milliseconds(*ms);
    } else if (name == "in" && hasValue) {
      if (!once(seenIn)) return fail(kTwice, item);
      const auto line = FindLine(kInputLines, value);
      if (!line) return fail(kNotInput, item);
      options.inputLine = *line;
    } else if (name == "freq" && hasValue) {
      if (!once(seenFreq)) return fail(kTwice, item);
      const auto line = FindLine(kInputLines, value);
      if (!line) return fail(kNotInput, item);
      options.frequencyLine = *line;
    } else if (name == "power" && hasValue) {
      if (!once(seenPower)) return fail(kTwice, item);
      const auto line = FindLine(kOutputLines, value);
      if (!line) return fail(kNotOutput, item);
      options.supplyLine = *line;
    } else if ((name == "dit" || name == "dah" || name == "handkey") && hasValue) {
      // The flag is picked by name, so the three contacts share one branch yet are counted
      // separately: dit= and dah= together are no repeat.
      bool& seen = name == "dit" ? seenDit : name == "dah" ? seenDah : seenHandKey;
      if (!once(seen)) return fail(kTwice, item);
      const auto line = FindLine(kInputLines, value);
      if (!line) return fail(kNotInput, item);
      (name == "dit" ? options.ditLine : name == "dah" ? options.dahLine : options.handKeyLine) = *line;
    } else if (name == "paddle-invert" && !hasValue) {
      if (!once(seenPaddleInvert)) return fail(kTwice, item);
      // Whether there is a contact to invert is left to InputLineClash, since dit=, dah= or
      // handkey= may come later.
      options.paddleInvert = true;
    } else if (name == "invert" && !hasValue) {
      if (!once(seenInvert)) return fail(kTwice, item);
      options.invert = true;
    } else {
      return fail(kUnknownItem, item);
    }
    // Without this break npos + 1 would wrap to 0 and the last item would be read again.
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }

  // Runs before the clash check so that the chosen line is checked too: "ptt,key=rts" gives the
  // PTT dtr.
  if (pttAlone) options.pttLine = options.keyLine == ModemLine::Dtr ? ModemLine::Rts : ModemLine::Dtr;
  if (const std::string_view clash = OutputLineClash(options); !clash.empty()) {
    return fail(clash, text.substr(comma + 1));
  }
  // Tests the flag, not the value, since cts is also the struct's default. A written in=cts is
  // kept, and with dit=cts it is a clash instead of being moved to a free line.
  if (!seenIn) options.inputLine = DefaultInputLine(options);
  if (const std::string_view clash = InputLineClash(options); !clash.empty()) {
    return fail(clash, text.substr(comma + 1));
  }
  // Zero is the same as not given, so lead=0 passes without a PTT.
  if (options.pttLine == ModemLine::None && (options.lead.count() > 0 || options.tail.count() > 0)) {
    return fail(kNeedsPtt, text.substr(comma + 1));
  }
  return options;
}

std::string FormatSerialOptions(const SerialOptions& options) {
  std::string text = options.device;
  if (options.keyLine != ModemLine::Dtr) text += ",key=" + std::string(NameOf(kOutputLines, options.keyLine));
  // lead and tail are written only beside a ptt=, because the parser refuses a nonzero one without
  // it. The line is always named, never left as a bare ptt.
  if (options.pttLine != ModemLine::None) {
    text += ",ptt=" + std::string(NameOf(kOutputLines, options.pttLine));
    if (options.lead.count() > 0) text += ",lead=" + std::to_string(options.lead.count());
    if (options.tail.count() > 0) text += ",tail=" + std::to_string(options.tail.count());
  }
  // Compared with the computed default, not with cts: dit=cts, dah=dsr and the signal on dcd need
  // no in=. Writing it ahead of the key items is fine, as the parser works out the default after
  // reading them all.
  if (options.inputLine != DefaultInputLine(options))
    text += ",in=" + std::string(NameOf(kInputLines, options.inputLine));
  if (options.invert) text += ",invert";
  if (options.frequencyLine != ModemLine::None) {
    text += ",freq=" + std::string(NameOf(kInputLines, options.frequencyLine));
  }
  if (options.supplyLine != ModemLine::None) {
    text += ",power=" + std::string(NameOf(kOutputLines, options.supplyLine));
  }
  if (options.ditLine != ModemLine::None) text += ",dit=" + std::string(NameOf(kInputLines, options.ditLine));
  if (options.dahLine != ModemLine::None) text += ",dah=" + std::string(NameOf(kInputLines, options.dahLine));
  if (options.handKeyLine != ModemLine::None) {
    text += ",handkey=" + std::string(NameOf(kInputLines, options.handKeyLine));
  }
  if (options.paddleInvert) text += ",paddle-invert";
  return text;
}

}  // namespace didada
