#pragma once

#include <string>
#include <utility>
#include <vector>

#include "station/station_port_controls.hpp"

namespace didada::testing {

// The station's side of "Порт" for a dialog alone: the real spectrum watching and rig checks,
// a given list of sound inputs, the running input a test sets, and the port changes recorded.
class TestPortControls final : public PortControls {
 public:
  explicit TestPortControls(std::vector<AudioInputChoice> inputs = {}) : inputs_(std::move(inputs)) {}

  std::vector<AudioInputChoice> AudioInputs() override { return inputs_; }
  std::optional<std::string> WatchSpectrum(const std::optional<SoundSpec>& sound, double pitchHz) override {
    return real_.WatchSpectrum(sound, pitchHz);
  }
  bool TakeSpectrumFrame(SpectrumFrame& frame) override { return real_.TakeSpectrumFrame(frame); }
  std::optional<std::string> RigChoiceError(const RigChoice& rig) override { return real_.RigChoiceError(rig); }
  std::string RigState() override { return {}; }
  void ChangePort(const std::string& port, double, const RigChoice&) override { changes.push_back(port); }

  RunningSpectrum running;
  std::vector<std::string> changes;

 private:
  std::vector<AudioInputChoice> inputs_;
  StationPortControls real_{
      StationPortControls::Station{.runningSpectrum = [this] { return running; }, .rigState = {}, .changePort = {}}};
};

}  // namespace didada::testing
