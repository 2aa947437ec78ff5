#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/open_audio_port.hpp"
#include "station/port_controls.hpp"

namespace didada {

class SpectrumMonitor;

// The station's side of "Порт": the sound inputs listed and watched here, the rig's state and
// the port change handed to the station through the functions it gives. GUI thread only.
class StationPortControls final : public PortControls {
 public:
  struct Station {
    // The running port's live sound input (a null tap without one).
    std::function<RunningSpectrum()> runningSpectrum;
    std::function<std::string()> rigState;
    std::function<void(const std::string& port, double pitchHz, const RigChoice& rig)> changePort;
  };

  explicit StationPortControls(Station station);
  ~StationPortControls() override;

  std::vector<AudioInputChoice> AudioInputs() override;
  std::optional<std::string> WatchSpectrum(const std::optional<SoundSpec>& sound, double pitchHz) override;
  bool TakeSpectrumFrame(SpectrumFrame& frame) override;
  std::optional<std::string> RigChoiceError(const RigChoice& rig) override;
  std::string RigState() override;
  void ChangePort(const std::string& port, double pitchHz, const RigChoice& rig) override;

 private:
  Station station_;
  std::unique_ptr<SpectrumMonitor> monitor_;
  SpectrumTap* runningTap_ = nullptr;  // the running port's, while that is what is watched
};

}  // namespace didada
