#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace didada {

// The 25 edit fields of the settings dialog. The order is the field's index in
// StationSettings; the settings file has its own order (settings/settings_file.hpp).
enum class SettingsField {
  CallSign,
  GeneralCall,
  TimeZone,
  IntermediateFrequency,
  OscillatorMultiplier,
  KeyCaption3,
  KeyCaption4,
  KeyCaption5,
  KeyCaption6,
  KeyCaption7,
  KeyCaption8,
  KeyCaption9,
  KeyCaption10,
  KeyCaption11,
  KeyCaption12,
  KeyText3,
  KeyText4,
  KeyText5,
  KeyText6,
  KeyText7,
  KeyText8,
  KeyText9,
  KeyText10,
  KeyText11,
  KeyText12,
};
inline constexpr int kSettingsFieldCount = 25;

// n = 3..12 (the function keys F3..F12); any other n throws std::out_of_range.
SettingsField KeyCaptionField(int n);
SettingsField KeyTextField(int n);

// The function key (3..12) of a KeyCaption or KeyText field, 0 for the other fields.
int FunctionKeyOf(SettingsField field);

// "CallSign", "KeyCaption3", … : ASCII names for scripts and logs.
std::string_view SettingsFieldName(SettingsField field);

enum class FieldEditResult {
  Accepted,
  Reverted,  // OscillatorMultiplier only: a non-digit was refused, the last accepted text is back
  Zeroed,    // OscillatorMultiplier only: an empty text became "0"
};

// The operator settings as the dialog's fields hold them: Windows-1251 texts, stored exactly
// as typed. GUI thread only; the callbacks run synchronously inside setFieldText.
class StationSettings {
 public:
  // The 25 initial texts; the multiplier shows "Гетеродин-множитель" but its last accepted
  // text is "0", so the first change that is not all digits brings back "0".
  StationSettings();

  const std::string& fieldText(SettingsField field) const;

  // Exactly as if the operator had replaced the field's content: the digits-only rule of
  // OscillatorMultiplier and the caption notification apply; every call counts as a change,
  // even with the same text.
  FieldEditResult setFieldText(SettingsField field, std::string_view text);

  // The field's resulting text after every setFieldText.
  std::function<void(SettingsField, const std::string&)> onFieldChanged;
  // KeyCaption n changed, n = 3..12; fired after onFieldChanged.
  std::function<void(int n, const std::string&)> onCaptionChanged;

 private:
  std::array<std::string, kSettingsFieldCount> texts_;
  std::string acceptedMultiplier_;
};

}  // namespace didada
