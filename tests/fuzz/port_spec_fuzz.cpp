// Feeds arbitrary bytes to the --port grammar.
//   1. Parsing never crashes, whatever the bytes.
//   2. What parses is written back in a form that parses again to the same port value, and that
//      form is its own written-back form.
//   3. Every port value has a label, and every error a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/port_spec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const auto chosen = didada::ParsePortSpec(value);
  if (!chosen) {
    if (didada::PortSpecErrorText(chosen.error()).empty()) std::abort();
    return 0;
  }
  const std::string formatted = didada::FormatPortSpec(*chosen);
  const auto again = didada::ParsePortSpec(formatted);
  if (!again || !(*again == *chosen)) std::abort();
  if (didada::FormatPortSpec(*again) != formatted) std::abort();
  if (didada::PortSpecLabel(*chosen).empty()) std::abort();
  return 0;
}
