#include "station/frequency_source.hpp"

namespace didada {

std::optional<double> PulseFrequencySource::TakeMeasurement(const StationSettings& settings) {
  return MeasuredFrequency(counter_.TakeCount(), settings.fieldText(SettingsField::OscillatorMultiplier),
                           settings.fieldText(SettingsField::IntermediateFrequency));
}

std::optional<std::string> RigFrequencySource::StampText() {
  // The fresh read arrives after this line is written; it serves the next one. What is
  // stamped now is the last read, and only while it is recent.
  client_.RequestRead();
  return client_.FrequencyForStamp();
}

}  // namespace didada
