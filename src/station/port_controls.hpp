#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audio/audio_inputs.hpp"
#include "audio/pitch_search.hpp"
#include "audio/spectrum_tap.hpp"
#include "port/port_spec.hpp"
#include "rig/rigctld_process.hpp"

namespace didada {

// The rig as the operator sets it in "Порт".
struct RigChoice {
  std::string address;     // HOST[:PORT], UTF-8; empty: no rig
  RigctldOptions rigctld;  // shown even when rigctld is not to be started
  bool startRigctld = false;
};

// What the "Порт" dialog asks of the station: the dialog holds widgets only, and every device
// it shows or changes — the sound inputs, the spectrum of one of them, the rig, the port
// itself — goes through here. Windows-1251 texts; GUI thread only.
class PortControls {
 public:
  static constexpr double kLowestPitchHz = PitchSearch::kLowestPitchHz;
  static constexpr double kHighestPitchHz = PitchSearch::kHighestPitchHz;

  virtual ~PortControls() = default;

  // The sound inputs there are; the default input is offered besides them.
  virtual std::vector<AudioInputChoice> AudioInputs() = 0;
  // Watches `sound` for the spectrum strip with the pitch fixed (Hz; 0: searched) until the
  // next call; nullopt stops watching. The station's own running input is shown from its port,
  // never opened twice. Why it cannot be watched, or nullopt.
  virtual std::optional<std::string> WatchSpectrum(const std::optional<SoundSpec>& sound, double pitchHz) = 0;
  // The newest frame of what is watched; false when none came since the last call.
  virtual bool TakeSpectrumFrame(SpectrumFrame& frame) = 0;
  // Why `rig` cannot be taken as it stands, or nullopt when it can.
  virtual std::optional<std::string> RigChoiceError(const RigChoice& rig) = 0;
  // The station's rig as it is now ("" without one).
  virtual std::string RigState() = 0;
  // "Выбрать": the operator's choice, remembered and taking effect at once. `port` is a --port
  // value (UTF-8). Whatever was watched is no longer watched after it.
  virtual void ChangePort(const std::string& port, double pitchHz, const RigChoice& rig) = 0;
};

}  // namespace didada
