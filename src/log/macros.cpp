/*
 * Fills the brace macros of stored texts and formats serial numbers. ExpandMacros makes one pass
 * from left to right and appends to a separate output, so braces inside an inserted value are not
 * expanded again. The serial goes through SerialText first, and MentionsSerial folds case the same
 * way as the expansion.
 */
#include "log/macros.hpp"

#include <array>

namespace didada {
namespace {

// Changes a to z only, so Windows-1251 Cyrillic bytes pass through untouched.
std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

}  // namespace

bool MentionsSerial(std::string_view text) { return AsciiUpper(text).find("{NR}") != std::string::npos; }

std::string SerialText(std::int64_t serial, bool cut) {
  std::string digits = std::to_string(serial);
  // Padding comes before cutting, so the added zeros are cut too: 9 becomes "009" and then "TTN".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  if (cut) {
    for (char& c : digits) {
      if (c == '0') c = 'T';
      if (c == '9') c = 'N';
    }
  }
  return digits;
}

std::string ExpandMacros(std::string_view text, const MacroValues& values) {
  if (text.find('{') == std::string_view::npos) return std::string(text);
  // A missing serial becomes an empty string, which makes {NR} vanish from the text.
  const std::string serial = values.serial ? SerialText(*values.serial, values.cutNumbers) : std::string();
  const std::array<std::pair<std::string_view, const std::string*>, 5> macros = {{
      {"CALL", &values.call},
      {"MYCALL", &values.myCall},
      {"RST", &values.rst},
      {"NAME", &values.name},
      {"NR", &serial},
  }};
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    // "{ {CALL}": the macro is the innermost brace before the closing one.
    open = text.rfind('{', close);
    // For "{ {CALL}" this copies the outer "{ " as plain text.
    out.append(text.substr(pos, open - pos));
    const std::string name = AsciiUpper(text.substr(open + 1, close - open - 1));
    const std::string* value = nullptr;
    for (const auto& [macro, v] : macros)
      if (macro == name) value = v;
    if (value != nullptr) {
      out += *value;
    } else {
      // An unknown name is copied from the source, not from the upper-cased name, so its case
      // survives.
      out.append(text.substr(open, close + 1 - open));
    }
    pos = close + 1;
  }
  // Also carries over a "{" that is not closed.
  out.append(text.substr(pos));
  return out;
}

}  // namespace didada
