#include "station/frequency_source.hpp"

namespace didada {

std::optional<double> PulseFrequencySource::TakeMeasurement(const StationSettings& settings) {
  return MeasuredFrequency(counter_.TakeCount(), settings.fieldText(SettingsField::OscillatorMultiplier),
                           settings.fieldText(SettingsField::IntermediateFrequency));
}

}  // namespace didada
