#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace didada {

// What the stored texts' macros stand for, Windows-1251.
struct MacroValues {
  std::string call;                    // {CALL}: the contact's call
  std::string myCall;                  // {MYCALL}
  std::string rst;                     // {RST}: the report sent
  std::string name;                    // {NAME}: the contact's name
  std::optional<std::int64_t> serial;  // {NR}: the serial number sent, as three digits at least
  bool cutNumbers = false;             // {NR} with 0 as T and 9 as N
};

// The text with every {CALL}, {MYCALL}, {RST}, {NAME} and {NR} (any case) replaced by its
// value; a macro without a value becomes nothing, any other text in braces stays as it is. A
// text without "{" comes back byte for byte.
std::string ExpandMacros(std::string_view text, const MacroValues& values);

// Whether the text keys the serial number ({NR} in any case).
bool MentionsSerial(std::string_view text);

// The serial number as keyed: at least three digits, and cut when asked (1 → "001" or "TT1").
std::string SerialText(std::int64_t serial, bool cut);

}  // namespace didada
