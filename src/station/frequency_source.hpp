#pragma once

#include <optional>

#include "settings/station_settings.hpp"
#include "settings/working_frequency.hpp"

namespace didada {

// Where the measured working frequency comes from at each one-second gate. GUI thread.
class FrequencySource {
 public:
  virtual ~FrequencySource() = default;
  // The frequency measured over the gate that has just closed, in MHz, or nullopt to keep the
  // value shown so far.
  virtual std::optional<double> TakeMeasurement(const StationSettings& settings) = 0;
};

// The pulse counter on status bit 6: N level changes per gate, divided by the oscillator
// multiplier, plus the intermediate frequency, both read from the settings.
class PulseFrequencySource final : public FrequencySource {
 public:
  explicit PulseFrequencySource(FrequencyCounter& counter) : counter_(counter) {}
  std::optional<double> TakeMeasurement(const StationSettings& settings) override;

 private:
  FrequencyCounter& counter_;
};

}  // namespace didada
