/*
 * Keeps the operator's settings as texts and applies the rules for changing them. A table indexed
 * by SettingsField supplies each field's name and first text, and the function-key helpers turn
 * key numbers into fields and back by offsets within the enum. Later changes go through
 * setFieldText, which stores the text first and then runs the callbacks, so listeners see what was
 * kept, not what was offered.
 */
#include "settings/station_settings.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

struct FieldRow {
  std::string_view name;
  std::string_view initialText;
};

// Indexed by SettingsField.
constexpr std::array<FieldRow, kSettingsFieldCount> kFields = {{
    {"CallSign", "1"},
    {"GeneralCall", "2"},
    {"TimeZone", "ЧасПояс"_w},
    {"IntermediateFrequency", "ПЧ"_w},
    {"OscillatorMultiplier", "Гетеродин-множитель"_w},
    {"KeyCaption3", "F3"},
    {"KeyCaption4", "F4"},
    {"KeyCaption5", "F5"},
    {"KeyCaption6", "F6"},
    {"KeyCaption7", "F7"},
    {"KeyCaption8", "F8"},
    {"KeyCaption9", "F9"},
    {"KeyCaption10", "F10"},
    {"KeyCaption11", "F11"},
    {"KeyCaption12", "F12"},
    {"KeyText3", "3"},
    {"KeyText4", "4"},
    {"KeyText5", "5"},
    {"KeyText6", "6"},
    {"KeyText7", "7"},
    {"KeyText8", "8"},
    {"KeyText9", "9"},
    {"KeyText10", "10"},
    {"KeyText11", "11"},
    {"KeyText12", "12"},
}};

constexpr int kFirstKey = 3;
constexpr int kLastKey = 12;

constexpr int Index(SettingsField field) { return static_cast<int>(field); }

void CheckKey(int n) {
  if (n < kFirstKey || n > kLastKey) throw std::out_of_range("function key " + std::to_string(n) + " is not F3..F12");
}

// True for an empty text too, so setFieldText handles that case first. A sign, a space or a
// decimal point fails: "1.5" is refused.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

SettingsField KeyCaptionField(int n) {
  CheckKey(n);
  // Works only while the ten caption fields stay consecutive and in key order: n = 5 gives
  // KeyCaption3 + 5 - 3, which is KeyCaption5.
  return static_cast<SettingsField>(Index(SettingsField::KeyCaption3) + n - kFirstKey);
}

SettingsField KeyTextField(int n) {
  CheckKey(n);
  return static_cast<SettingsField>(Index(SettingsField::KeyText3) + n - kFirstKey);
}

int FunctionKeyOf(SettingsField field) {
  const int i = Index(field);
  if (i >= Index(SettingsField::KeyCaption3) && i <= Index(SettingsField::KeyCaption12)) {
    return i - Index(SettingsField::KeyCaption3) + kFirstKey;
  }
  if (i >= Index(SettingsField::KeyText3) && i <= Index(SettingsField::KeyText12)) {
    return i - Index(SettingsField::KeyText3) + kFirstKey;
  }
  return 0;
}

std::string_view SettingsFieldName(SettingsField field) { return kFields.at(static_cast<std::size_t>(field)).name; }

StationSettings::StationSettings() : acceptedMultiplier_("0") {
  // Written straight into the array, past setFieldText, so neither the digits rule nor a callback
  // applies to the first texts.
  for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i] = std::string(kFields[i].initialText);
}

const std::string& StationSettings::fieldText(SettingsField field) const {
  return texts_.at(static_cast<std::size_t>(field));
}

FieldEditResult StationSettings::setFieldText(SettingsField field, std::string_view text) {
  std::string& stored = texts_.at(static_cast<std::size_t>(field));
  FieldEditResult result = FieldEditResult::Accepted;
  if (field == SettingsField::OscillatorMultiplier) {
    if (text.empty()) {
      acceptedMultiplier_ = "0";
      result = FieldEditResult::Zeroed;
    } else if (AllDigits(text)) {
      acceptedMultiplier_ = std::string(text);
    } else {
      // After "12" was accepted, "12a" lands here and the field goes back to "12".
      result = FieldEditResult::Reverted;
    }
    stored = acceptedMultiplier_;
  } else {
    stored = std::string(text);
  }
  // Both callbacks get a reference to the stored text, so a handler that sets this field again
  // changes what the next callback receives.
  if (onFieldChanged) onFieldChanged(field, stored);
  if (field >= SettingsField::KeyCaption3 && field <= SettingsField::KeyCaption12 && onCaptionChanged) {
    onCaptionChanged(FunctionKeyOf(field), stored);
  }
  return result;
}

}  // namespace didada
