/*
 * Runs one gate of the frequency counter from the command line. N level changes go into a
 * FrequencyCounter, the two texts go through StationSettings, and WorkingFrequency joins them into
 * the text that is printed.
 */
#include <charconv>
#include <cstdio>

#include "cli/cli_support.hpp"
#include "settings/station_settings.hpp"
#include "settings/working_frequency.hpp"

namespace didada::cli {

int RunFrequency(Args args) {
  if (WantsHelp(args)) {
    std::puts(
        "usage: didada-cli frequency N MULTIPLIER IF\n"
        "Prints the measured working frequency (MHz) after one one-second gate that counted N level\n"
        "changes, with MULTIPLIER typed into the multiplier field (digits only; anything else leaves\n"
        "\"0\") and IF as the intermediate-frequency text. Prints an empty line when no value results.");
    return 0;
  }
  if (args.size() != 3) throw InputError("expects N MULTIPLIER IF");
  std::uint64_t changes = 0;
  const std::string_view n = args[0];
  // The whole argument must be the number: "12x" stops at the x, a minus sign does not fit an
  // unsigned type, and a value past 64 bits gives an error code.
  const auto result = std::from_chars(n.data(), n.data() + n.size(), changes);
  if (n.empty() || result.ec != std::errc() || result.ptr != n.data() + n.size()) {
    throw InputError("N must be a whole number of level changes, not \"" + std::string(n) + "\"");
  }
  StationSettings settings;
  // Stored in the settings and read back below, so that the gate sees the text the field kept and
  // not the one typed.
  settings.setFieldText(SettingsField::OscillatorMultiplier, ArgToCp1251(args[1]));
  settings.setFieldText(SettingsField::IntermediateFrequency, ArgToCp1251(args[2]));

  FrequencyCounter counter;
  // One call per change, so the running time grows with N.
  for (std::uint64_t i = 0; i < changes; ++i) counter.OnLevelChange();
  WorkingFrequency frequency;
  frequency.TakeOverSource(true);
  frequency.OnGate(counter.TakeCount(), settings.fieldText(SettingsField::OscillatorMultiplier),
                   settings.fieldText(SettingsField::IntermediateFrequency));
  PrintLine(frequency.Text());
  return 0;
}

}  // namespace didada::cli
