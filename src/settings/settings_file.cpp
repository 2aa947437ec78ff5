#include "settings/settings_file.hpp"

#include <array>
#include <optional>

#include "files/data_files.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// One entry of the line: the key is a fixed text or, for the function keys, the caption
// field itself; the value is always a field.
struct EntryRow {
  std::string_view fixedKey;              // used when keyField is empty
  std::optional<SettingsField> keyField;  // a KeyCaption field serving as the key
  SettingsField valueField;
};

// In file order.
constexpr std::array<EntryRow, 15> kEntries = {{
    {"МойПозывной"_w, std::nullopt, SettingsField::CallSign},
    {"ОбщийВызов"_w, std::nullopt, SettingsField::GeneralCall},
    {{}, SettingsField::KeyCaption3, SettingsField::KeyText3},
    {"ЧасовойПояс"_w, std::nullopt, SettingsField::TimeZone},
    {"ПромежуточнаяЧастота(+-)"_w, std::nullopt, SettingsField::IntermediateFrequency},
    {"ГетеродинМножитель"_w, std::nullopt, SettingsField::OscillatorMultiplier},
    {{}, SettingsField::KeyCaption4, SettingsField::KeyText4},
    {{}, SettingsField::KeyCaption5, SettingsField::KeyText5},
    {{}, SettingsField::KeyCaption6, SettingsField::KeyText6},
    {{}, SettingsField::KeyCaption7, SettingsField::KeyText7},
    {{}, SettingsField::KeyCaption8, SettingsField::KeyText8},
    {{}, SettingsField::KeyCaption9, SettingsField::KeyText9},
    {{}, SettingsField::KeyCaption10, SettingsField::KeyText10},
    {{}, SettingsField::KeyCaption11, SettingsField::KeyText11},
    {{}, SettingsField::KeyCaption12, SettingsField::KeyText12},
}};

}  // namespace

std::string MakeSettingsLine(const StationSettings& settings) {
  std::string line;
  for (const EntryRow& entry : kEntries) {
    line += entry.keyField ? std::string_view(settings.fieldText(*entry.keyField)) : entry.fixedKey;
    line += '=';
    line += settings.fieldText(entry.valueField);
    line += ';';
  }
  line += "\r\n";
  return line;
}

void ParseSettingsText(std::string_view fileBytes, StationSettings& settings) {
  const std::string text = JoinFileLines(SplitFileLines(fileBytes));
  const std::string_view rest(text);
  std::size_t cursor = 0;
  // The text up to the next `separator`, or nothing when there is none; the cursor moves past it.
  const auto cut = [&](char separator) -> std::optional<std::string_view> {
    const std::size_t at = rest.find(separator, cursor);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view field = rest.substr(cursor, at - cursor);
    cursor = at + 1;
    return field;
  };
  for (const EntryRow& entry : kEntries) {
    const std::optional<std::string_view> key = cut('=');
    if (!key) return;
    if (entry.keyField) settings.setFieldText(*entry.keyField, *key);
    const std::optional<std::string_view> value = cut(';');
    if (!value) return;
    settings.setFieldText(entry.valueField, *value);
  }
}

void SettingsFile::load(const std::filesystem::path& file, StationSettings& settings) {
  if (KindOf(file) != PathKind::File) return;
  const FileResult<std::string> bytes = ReadWholeFile(file);
  if (bytes) ParseSettingsText(*bytes, settings);
}

FileResult<void> SettingsFile::save(const std::filesystem::path& file, const StationSettings& settings) {
  return WriteFileAtomically(file, MakeSettingsLine(settings));
}

}  // namespace didada
