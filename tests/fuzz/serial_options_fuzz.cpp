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

#include "port/serial_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = didada::ParseSerialOptions(text);
  if (!parsed) {
    if (parsed.error().reason.empty()) std::abort();
    return 0;
  }
  const didada::SerialOptions& options = *parsed;
  const std::string formatted = didada::FormatSerialOptions(options);
  const auto again = didada::ParseSerialOptions(formatted);
  if (!again || !(*again == options)) std::abort();
  if (didada::FormatSerialOptions(*again) != formatted) std::abort();
  return 0;
}
