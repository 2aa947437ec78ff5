#pragma once

#include <optional>
#include <string>

#include "rig/rig_client.hpp"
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
  // The frequency text (Windows-1251, MHz) for a journal line made now, when the source is
  // asked at that moment rather than at the gate; "" when it has none it can vouch for.
  // nullopt: the last gate's measurement stands.
  virtual std::optional<std::string> StampText() { return std::nullopt; }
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

// The radio's frequency through rigctld. The gate measures nothing: the text is the client's
// at the moment a line is stamped, read again for it, and "" while the rig is not healthy, so
// an old frequency is never stamped. The client must outlive this source.
class RigFrequencySource final : public FrequencySource {
 public:
  explicit RigFrequencySource(RigClient& client) : client_(client) {}
  std::optional<double> TakeMeasurement(const StationSettings&) override { return std::nullopt; }
  std::optional<std::string> StampText() override;

 private:
  RigClient& client_;
};

}  // namespace didada
