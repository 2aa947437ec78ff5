/*
 * Prints the station settings as tab-separated lines, optionally reading them from one file first
 * and writing them to another afterwards. All steps work on one StationSettings object in the
 * order load, print, save, so the listing shows the same values that are then saved. Bad arguments
 * are refused before any file is touched.
 */
#include <array>
#include <cstdio>
#include <filesystem>

#include "cli/cli_support.hpp"
#include "settings/settings_file.hpp"
#include "settings/station_settings.hpp"

namespace didada::cli {

int RunSettings(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli settings [--load FILE] [--save FILE]\n"
        "Starts from the settings dialog's initial texts, loads FILE as the station does at start (a\n"
        "missing FILE changes nothing), prints the 25 fields as Name<TAB>value lines, and with --save\n"
        "writes them as the station does at \"ВЫХОД\".");
    return 0;
  }
  constexpr std::array<std::string_view, 2> kValues = {"--load", "--save"};
  const ParsedArgs parsed = ParseArgs(args, kValues, {});
  if (!parsed.positional.empty()) throw InputError("unexpected argument " + std::string(parsed.positional[0]));

  StationSettings settings;
  if (parsed.Has("--load")) SettingsFile::load(std::filesystem::path(parsed.Value("--load", "")), settings);

  std::vector<SettingsField> order = {SettingsField::CallSign, SettingsField::GeneralCall, SettingsField::TimeZone,
                                      SettingsField::IntermediateFrequency, SettingsField::OscillatorMultiplier};
  // Caption and text alternate for each n from 3 to 12: ten pairs after the five fields above, 5 +
  // 2 * 10 = 25 lines.
  for (int n = 3; n <= 12; ++n) {
    order.push_back(KeyCaptionField(n));
    order.push_back(KeyTextField(n));
  }
  for (SettingsField field : order) {
    PrintLine(std::string(SettingsFieldName(field)) + "\t" + settings.fieldText(field));
  }
  if (parsed.Has("--save")) {
    const FileResult<void> saved = SettingsFile::save(std::filesystem::path(parsed.Value("--save", "")), settings);
    // The listing is already on its way out here, so a failed save shows only in the message and
    // the exit status.
    if (!saved) throw InputError("settings not saved: " + saved.error().message);
  }
  return 0;
}

}  // namespace didada::cli
