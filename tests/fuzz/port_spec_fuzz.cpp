// Feeds arbitrary bytes to the --port grammar.
//   1. Parsing never crashes, whatever the bytes.
//   2. What parses is written back in a form that parses again to the same spec, and that
//      form is its own written-back form.
//   3. Every spec has a label, and every error a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/port_spec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const auto spec = didada::ParsePortSpec(value);
  if (!spec) {
    if (didada::PortSpecErrorText(spec.error()).empty()) std::abort();
    return 0;
  }
  const std::string formatted = didada::FormatPortSpec(*spec);
  const auto again = didada::ParsePortSpec(formatted);
  if (!again || !(*again == *spec)) std::abort();
  if (didada::FormatPortSpec(*again) != formatted) std::abort();
  if (didada::PortSpecLabel(*spec).empty()) std::abort();
  return 0;
}
