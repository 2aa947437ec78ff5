// Feeds arbitrary bytes to the serial option string (the text after "serial:").
//   1. Parsing never crashes, whatever the bytes.
//   2. Options that parse are written back in a form that parses to the same options, and
//      that form is its own written-back form.
//   3. A refusal always says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "port/serial_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = didada::ParseSerialOptions(text);
  if (const auto* error = std::get_if<didada::SerialOptionError>(&parsed)) {
    if (error->reason.empty()) std::abort();
    return 0;
  }
  const auto& options = std::get<didada::SerialOptions>(parsed);
  const std::string formatted = didada::FormatSerialOptions(options);
  const auto again = didada::ParseSerialOptions(formatted);
  const auto* reread = std::get_if<didada::SerialOptions>(&again);
  if (reread == nullptr || !(*reread == options)) std::abort();
  if (didada::FormatSerialOptions(*reread) != formatted) std::abort();
  return 0;
}
