// Feeds arbitrary bytes to the settings reader, and arbitrary texts to the fields.
//   1. Parsing never crashes, whatever the bytes.
//   2. What one load leaves in the fields survives a save and a load unchanged (but for the
//      multiplier's initial text, which the digits-only rule turns into "0"): the reader
//      cuts captions at "=" and values at ";", so no loaded text holds the one sign that would
//      break its own entry, and the line breaks are normalised already.
//   3. Texts set directly survive a save and a load whenever no caption holds "=", no value
//      holds ";" and nothing holds a CR.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/settings_file.hpp"
#include "settings/station_settings.hpp"

namespace {

using didada::kSettingsFieldCount;
using didada::SettingsField;
using didada::StationSettings;

bool SameFields(const StationSettings& a, const StationSettings& b) {
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    if (a.fieldText(static_cast<SettingsField>(i)) != b.fieldText(static_cast<SettingsField>(i))) return false;
  }
  return true;
}

// A multiplier that is not all digits (only the untouched initial text) comes back as "0";
// from then on the line is a fixed point.
void CheckRoundTrip(const StationSettings& settings) {
  StationSettings expected = settings;
  expected.onFieldChanged = nullptr;
  expected.onCaptionChanged = nullptr;
  const std::string& multiplier = settings.fieldText(SettingsField::OscillatorMultiplier);
  if (multiplier.empty() || multiplier.find_first_not_of("0123456789") != std::string::npos) {
    expected.setFieldText(SettingsField::OscillatorMultiplier, "");
  }
  StationSettings reloaded;
  didada::ParseSettingsText(didada::MakeSettingsLine(settings), reloaded);
  if (!SameFields(expected, reloaded)) std::abort();
  const std::string line = didada::MakeSettingsLine(reloaded);
  StationSettings again;
  didada::ParseSettingsText(line, again);
  if (didada::MakeSettingsLine(again) != line) std::abort();
}

bool IsCaption(SettingsField field) {
  return field >= SettingsField::KeyCaption3 && field <= SettingsField::KeyCaption12;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  StationSettings loaded;
  didada::ParseSettingsText(bytes, loaded);
  CheckRoundTrip(loaded);

  // The same bytes as 25 texts separated by NUL, set field by field.
  StationSettings typed;
  bool representable = true;
  std::size_t start = 0;
  for (int i = 0; i < kSettingsFieldCount && start <= bytes.size(); ++i) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    const std::string_view text = bytes.substr(start, end - start);
    const auto field = static_cast<SettingsField>(i);
    typed.setFieldText(field, text);
    const std::string& held = typed.fieldText(field);
    if (held.find('\r') != std::string::npos || held.find(IsCaption(field) ? '=' : ';') != std::string::npos) {
      representable = false;
    }
    start = end + 1;
  }
  if (representable) CheckRoundTrip(typed);
  return 0;
}
