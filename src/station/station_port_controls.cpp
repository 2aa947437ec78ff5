/*
 * Lists sound inputs, shows the spectrum of a chosen one, checks a rig choice and passes a port
 * change on to the station. A watched spectrum comes either from the running port's own tap or
 * from a monitor opened here. WatchSpectrum picks the source and clears the other, and
 * TakeSpectrumFrame then reads whichever is set. ChangePort ends the watching before it calls the
 * station. The station's functions may be left empty, and each is tested before its call.
 */
#include "station/station_port_controls.hpp"

#include <filesystem>
#include <utility>

#include "audio/spectrum_monitor.hpp"
#include "rig/rig_address.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kNoRecording = "Запись не открыта: "_w;
constexpr std::string_view kNoInput = "Нет звукового входа: "_w;
constexpr std::string_view kNeedsAddress = "Для rigctld нужен адрес"_w;

}  // namespace

StationPortControls::StationPortControls(Station station) : station_(std::move(station)) {}

// Defined here because the header only declares SpectrumMonitor, and the unique_ptr needs the full
// type to delete it.
StationPortControls::~StationPortControls() = default;

std::vector<AudioInputChoice> StationPortControls::AudioInputs() {
  // A failed listing looks the same to the caller as a machine without inputs: an empty list.
  auto inputs = ListAudioInputs();
  return inputs ? *std::move(inputs) : std::vector<AudioInputChoice>{};
}

std::optional<std::string> StationPortControls::WatchSpectrum(const std::optional<SoundSpec>& sound, double pitchHz) {
  monitor_.reset();  // the old input is closed before the new one opens
  runningTap_ = nullptr;
  if (!sound) return std::nullopt;
  const RunningSpectrum running = station_.runningSpectrum ? station_.runningSpectrum() : RunningSpectrum{};
  // An input the running port already listens to is not opened a second time; its tap is shared,
  // and pitchHz has no effect then.
  if (running.tap != nullptr && running.input == *sound) {
    runningTap_ = running.tap;
    SpectrumFrame stale;
    runningTap_->Take(stale);  // from here on only frames made while it is watched
    return std::nullopt;
  }
  ToneDetectorOptions options;
  options.fixedPitchHz = pitchHz;
  const bool recording = sound->kind == SoundKind::Recording;
  auto opened = recording ? SpectrumMonitor::OpenRecording(std::filesystem::path(sound->name), options)
                          : SpectrumMonitor::OpenInput(sound->name, options);
  // On failure both sources stay unset, so TakeSpectrumFrame returns false until a later watch
  // succeeds.
  if (!opened) return std::string(recording ? kNoRecording : kNoInput) + opened.error().reason;
  monitor_ = std::move(*opened);
  return std::nullopt;
}

bool StationPortControls::TakeSpectrumFrame(SpectrumFrame& frame) {
  if (runningTap_ != nullptr) return runningTap_->Take(frame);
  return monitor_ && monitor_->Take(frame);
}

std::optional<std::string> StationPortControls::RigChoiceError(const RigChoice& rig) {
  // No address is a valid choice, unless rigctld is to be started, which needs one.
  if (rig.address.empty()) {
    if (rig.startRigctld) return std::string(kNeedsAddress);
    return std::nullopt;
  }
  const RigAddressResult parsed = ParseRigAddressUtf8(rig.address);
  if (!parsed) return parsed.error().text;
  if (!rig.startRigctld) return std::nullopt;
  RigctldOptions options = rig.rigctld;
  // The port parsed from the address replaces the one in the options, so the check judges the
  // address as typed.
  options.port = parsed->port;
  if (auto checked = CheckRigctldOptions(options); !checked) return std::move(checked).error().text;
  return std::nullopt;
}

std::string StationPortControls::RigState() { return station_.rigState ? station_.rigState() : std::string(); }

void StationPortControls::ChangePort(const std::string& port, double pitchHz, const RigChoice& rig) {
  // The running port's tap goes with the port: nothing watched may outlive it, also while the
  // change shows a box and the strip's timer could still ask for a frame.
  (void)WatchSpectrum(std::nullopt, 0);
  if (station_.changePort) station_.changePort(port, pitchHz, rig);
}

}  // namespace didada
