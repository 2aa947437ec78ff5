/*
 * Turns one datagram into an ordered list of commands and keeps no state between calls. A datagram
 * that starts with ESC becomes exactly one command, found in a table of code characters with their
 * ranges or reasons. Any other datagram is converted to upper-case Windows-1251, then cut at its
 * speed signs into key patterns with speed steps between them. The order of the result carries
 * meaning: the journal text comes first, then patterns and steps as they stood in the text, and
 * the echo last.
 */
#include "netkeyer/net_keyer_request.hpp"

#include <array>
#include <charconv>
#include <optional>

#include "text/cp1251.hpp"
#include "text/cp1251_table.hpp"
#include "text/upper_case.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

constexpr char kEscape = 27;
constexpr int kSpeedStepWpm = 2;
// Each pattern character is one unit, '0' being key up. After a prosign, which ends in three units
// up, one '~' makes the gap five.
constexpr std::string_view kExtraGap = "00";

// An escaped request: its code character, what it becomes and the values it takes. Rows without
// a value take none; an Ignored or Refused row says why.
struct EscapeRow {
  // Must be unique among the rows, since ParseEscape answers with the first match.
  char code;
  NetKeyerCode command;
  bool hasValue;
  int min;
  int max;
  // When not empty it decides the row: the value is then never parsed, and this text goes out as
  // the command's text.
  std::string_view reason;
};

// The order of rows does not matter, and both range ends are inclusive. 'h' has no row because its
// value is free text; ParseEscape handles it before the table.
constexpr std::array kEscapeRows = {
    EscapeRow{'0', NetKeyerCode::Reset, false, 0, 0, {}},
    EscapeRow{'2', NetKeyerCode::Speed, true, 4, 60, {}},
    EscapeRow{'3', NetKeyerCode::Tone, true, 0, 4000, {}},
    EscapeRow{'4', NetKeyerCode::Abort, false, 0, 0, {}},
    EscapeRow{'5', NetKeyerCode::Refused, false, 0, 0,
              "exit: a request from the network never ends the station; the operator closes it"},
    EscapeRow{'6', NetKeyerCode::WordMode, false, 0, 0, {}},
    EscapeRow{'7', NetKeyerCode::Weight, true, -50, 50, {}},
    EscapeRow{'8', NetKeyerCode::Refused, false, 0, 0,
              "keying device: the operator chooses the station's port, a logger does not switch it"},
    EscapeRow{'9', NetKeyerCode::Ignored, false, 0, 0, "obsolete port number"},
    EscapeRow{'a', NetKeyerCode::Ptt, true, 0, 1, {}},
    EscapeRow{'b', NetKeyerCode::Ignored, false, 0, 0, "audio source: the station has no voice path"},
    EscapeRow{'c', NetKeyerCode::Tune, true, 0, 10, {}},
    EscapeRow{'d', NetKeyerCode::PttDelay, true, 0, 50, {}},
    EscapeRow{'e', NetKeyerCode::Ignored, false, 0, 0, "band pins: the station drives no band outputs"},
    EscapeRow{'f', NetKeyerCode::Ignored, false, 0, 0, "sound system: the sidetone's output is a preference"},
    EscapeRow{'g', NetKeyerCode::Volume, true, 0, 100, {}},
};

// The signs loggers write as single characters, as dots and dashes.
struct ProsignRow {
  char sign;
  std::string_view morse;
};

// '+' and '-' cannot be added here: ParseText takes them as speed steps before it looks at these
// rows.
constexpr std::array kProsigns = {
    ProsignRow{'*', ".-.-."},    // AR
    ProsignRow{'=', "-...-"},    // BT
    ProsignRow{'<', "...-.-"},   // SK
    ProsignRow{'(', "-.--."},    // KN
    ProsignRow{'&', ".-..."},    // AS
    ProsignRow{'>', "-...-.-"},  // BK
};

// U+00C0..U+00FF as Latin letters without their marks; "" for × and ÷.
constexpr std::array<std::string_view, 32> kLatinFold = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "SS",
};

// One unit a dot, three a dash, one between elements, three after the sign: as MakeKeyPattern.
std::string MorsePattern(std::string_view morse) {
  // Each element brings its own unit of gap, so only two more are needed at the end: ".-" would
  // give "10" + "1110" + "00" = "10111000".
  std::string pattern;
  for (const char element : morse) pattern += element == '.' ? "10" : "1110";
  return pattern + "00";
}

// The whole text must be one decimal number: "+20" gives 20 and "-5" gives -5, while "20x", an
// empty text or a number too large for int gives nullopt. The plus is removed by hand because
// from_chars does not accept one.
std::optional<int> ParseValue(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

NetKeyerCommand ParseEscape(std::string_view request) {
  if (request.empty()) return {NetKeyerCode::Ignored, 0, "an escape without a command"};
  const char code = request.front();
  const std::string_view valueText = request.substr(1);
  if (code == 'h') return {NetKeyerCode::ReplyAfter, 0, std::string(valueText)};
  for (const EscapeRow& row : kEscapeRows) {
    if (row.code != code) continue;
    // Tested before the value, so an ignored or refused request gets its reason whatever follows
    // the code character.
    if (!row.reason.empty()) return {row.command, 0, std::string(row.reason)};
    // Characters after a code that takes no value are dropped without a note.
    if (!row.hasValue) return {row.command, 0, {}};
    const std::optional<int> value = ParseValue(valueText);
    if (!value) return {NetKeyerCode::Ignored, 0, "not a number: '" + std::string(valueText) + "'"};
    // A value outside the range is rejected, not clamped: ESC "299" asks for speed 99, above 60,
    // and leaves the speed as it is.
    if (*value < row.min || *value > row.max)
      return {NetKeyerCode::Ignored, 0, "out of range: " + std::to_string(*value)};
    return {row.command, *value, {}};
  }
  return {NetKeyerCode::Ignored, 0, std::string("unknown command '") + code + "'"};
}

// One character of the logger's text in the station's Windows-1251, upper-cased.
void AppendCharacter(char32_t code, std::string& text) {
  // Line ends and other controls (loggers end a message with "\n") key nothing.
  if (code == '\t') code = ' ';
  // The tab was turned into a space above; otherwise it would be dropped here and the words around
  // it would run together.
  if (code < 0x20 || code == 0x7F) return;
  if (code < 0x80) {
    text += UpperCaseTypingText(std::string(1, static_cast<char>(code)));
  } else if (code >= 0xC0 && code <= 0xFF) {
    // The index wraps at 32, so both cases share one entry: É is 9 past 0xC0, é is 41 past it, and
    // 41 % 32 is 9 again, "E". One character may add two letters, as Æ does, or none.
    text += kLatinFold[(code - 0xC0) % 32];
  } else if (code >= 0x400 && code <= 0x4FF) {
    // A character of this block that Windows-1251 lacks yields no byte and is left out.
    if (const std::optional<unsigned char> byte = UnicodeToCp1251(code))
      text += UpperCaseTypingText(std::string(1, static_cast<char>(*byte)));
  }
  // Anything else has no sign: left out rather than keyed as something it is not.
}

// The encoding is decided once for the whole text, so a single malformed byte makes every byte
// Latin-1. A lone byte 0xE9 is not valid UTF-8 and is therefore read as é.
std::string StationText(std::string_view bytes) {
  std::string text;
  if (IsUtf8(bytes)) {
    for (std::size_t i = 0; i < bytes.size();) {
      const cp1251::Utf8Char c = cp1251::DecodeUtf8At(bytes, i);
      AppendCharacter(c.code, text);
      i += c.length;
    }
  } else {
    // The cast keeps bytes from 0x80 up in 0x80..0xFF. Where char is signed, a direct conversion
    // would turn them into huge code points that AppendCharacter drops.
    for (const char byte : bytes) AppendCharacter(static_cast<unsigned char>(byte), text);
  }
  return text;
}

// "AB+C^" becomes Journal "ABC", Key for AB, SpeedStep +2, Key for C and Echo "AB+C\r\n".
std::vector<NetKeyerCommand> ParseText(std::string_view datagram) {
  // Only a '^' that is the very last byte asks for the echo.
  const bool echo = datagram.ends_with('^');
  const std::string_view body = echo ? datagram.substr(0, datagram.size() - 1) : datagram;
  const std::string text = StationText(body);

  std::vector<NetKeyerCommand> keyed;
  std::string journal;
  std::string pattern;
  std::string run;  // text not yet turned into its pattern
  // Must run before anything is added to pattern directly, or a gap or prosign would land ahead of
  // the text typed before it.
  const auto flushRun = [&] {
    pattern += MakeKeyPattern(run);
    run.clear();
  };
  // Closes the pattern collected so far as one Key command; an empty one makes no command. The
  // clear after the move matters, because a moved-from string has no guaranteed content.
  const auto flushKey = [&] {
    flushRun();
    if (!pattern.empty()) keyed.push_back({NetKeyerCode::Key, 0, std::move(pattern)});
    pattern.clear();
  };
  for (const char c : text) {
    if (c == '+' || c == '-') {
      // What came before the sign is closed first, so it is still keyed at the old speed. The sign
      // itself goes into neither the journal nor the pattern.
      flushKey();
      keyed.push_back({NetKeyerCode::SpeedStep, c == '+' ? kSpeedStepWpm : -kSpeedStepWpm, {}});
      continue;
    }
    if (c == '~') {
      flushRun();
      pattern += kExtraGap;
      continue;
    }
    // Prosigns enter the journal as the single character the logger sent, not as their letters.
    journal += c;
    const ProsignRow* prosign = nullptr;
    for (const ProsignRow& row : kProsigns) {
      if (row.sign == c) prosign = &row;
    }
    if (prosign == nullptr) {
      run += c;
      continue;
    }
    flushRun();
    pattern += MorsePattern(prosign->morse);
  }
  flushKey();

  std::vector<NetKeyerCommand> commands;
  // A text of nothing but spaces, gaps or speed signs leaves no journal entry, though its other
  // commands still follow.
  if (journal.find_first_not_of(' ') != std::string::npos) commands.push_back({NetKeyerCode::Journal, 0, journal});
  for (NetKeyerCommand& command : keyed) commands.push_back(std::move(command));
  // The echo returns the bytes as received, before folding and upper-casing, without the '^'.
  if (echo) commands.push_back({NetKeyerCode::Echo, 0, std::string(body) + "\r\n"});
  return commands;
}

}  // namespace

std::vector<NetKeyerCommand> ParseNetKeyerRequest(std::string_view datagram) {
  // Cut before anything is examined, so a '^' beyond the limit is lost with the rest.
  datagram = datagram.substr(0, kNetKeyerRequestBytes);
  if (datagram.empty()) return {};
  if (datagram.front() == kEscape) return {ParseEscape(datagram.substr(1))};
  return ParseText(datagram);
}

}  // namespace didada
