#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/keying_mute_port.hpp"
#include "audio/open_audio_port.hpp"
#include "audio/sidetone_output.hpp"
#include "audio/tone_detector.hpp"
#include "loop/station_loop.hpp"
#include "loop/station_worker.hpp"
#include "port/key_log_port.hpp"
#include "port/open_port.hpp"
#include "port/port_spec.hpp"
#include "safety/fatal_signals.hpp"
#include "safety/stall_guard.hpp"
#include "station/station_core.hpp"

namespace didada {

// What the runtime opens a port with.
struct RuntimeOptions {
  std::filesystem::path keyLog;  // empty: no key log
  ToneDetectorOptions detector;  // a sound input's pitch and regeneration
  KeyingMute mute;               // a live sound input deaf while the station keys
  SoundDecode decode;            // how a sound port is decoded: the look-back decoder by default
  // A keyed line (parallel, serial, replay, loopback) decoded by the look-back decoder too;
  // off: the keyed-line receiver, as specified.
  bool keyedLineLookback = false;
  // Off unless asked for: no sound output is opened.
  SidetoneSettings sidetone = [] {
    SidetoneSettings silent;
    silent.enabled = false;
    return silent;
  }();
};

// The port and the worker that runs the station on it, without a window: the port (with its
// key log and sidetone), the station loop over the core's receiver and keyer, the worker
// thread, the fatal-signal release and the stall guard. Every call comes from the owning
// (GUI) thread; the core outlives the runtime.
//
// A port change stops the worker (the key goes up on the old port first), releases the old
// port, opens the new one and, when the worker was running, runs a new loop on it: its pass
// grid starts anew, while the core — journal, receive line, settings — stays as it is.
class StationRuntime {
 public:
  using Loop = StationLoop<Receiver, StationKeying, FrequencyCounter>;
  static_assert(Loop::kKeyerSteps, "the worker sleeps between the keying's due passes");
  // Opens a port for the runtime, filling the spectrum of a live sound input; tests give a
  // fake. Default: the station's own opening (OpenStationPort).
  using Opener =
      std::function<PortOpenResult(const PortSpec& chosen, const RuntimeOptions& options, RunningSpectrum* spectrum)>;
  // The opener adds no key log: the runtime keeps its own, across port changes.
  explicit StationRuntime(StationCore& core, RuntimeOptions options = {}, Opener opener = {});
  ~StationRuntime();
  StationRuntime(const StationRuntime&) = delete;
  StationRuntime& operator=(const StationRuntime&) = delete;

  // Opens `chosen` (nullopt: no port, the station runs without access) and builds the loop on
  // it, closing a port already open; the worker is stopped and not started again. The error of a port that did not
  // open, also when it then runs without access; nullopt when it opened. A sidetone that cannot sound is in
  // sidetoneWarning().
  std::optional<PortError> Open(const std::optional<PortSpec>& chosen);
  // Starts the worker on the loop (opening no port first if Open was not called); nothing
  // while it runs.
  void Start();
  // Stops and joins the worker and writes key-up on the port; the port stays open.
  void Stop();
  // The port changed to `chosen` (nullopt: none) as the class says; the worker runs on after it
  // when it ran before. The error as Open gives it, said by the caller once.
  std::optional<PortError> SwitchPort(const std::optional<PortSpec>& chosen);
  // The options of the next port opened (a pitch the operator chose, the preferences' sidetone).
  void SetOptions(RuntimeOptions options) { options_ = std::move(options); }
  const RuntimeOptions& options() const { return options_; }

  bool Running() const { return worker_.Running(); }
  // The port value the port was opened from; nullopt: no port.
  const std::optional<PortSpec>& portSpec() const { return portSpec_; }
  // The live sound input of the port and its spectrum; a null tap without one.
  RunningSpectrum spectrum() const;
  // Why the sidetone is silent (Windows-1251); empty when it sounds or is off. The sound output
  // is opened with the first port and kept across port changes.
  const std::string& sidetoneWarning() const { return sidetoneWarning_; }
  // The sidetone's sound output, or null; lives as long as the runtime.
  SidetoneOutput* sidetone() { return sidetone_.get(); }
  // The keyer with its own timing the open port is (a WinKeyer), or null; lives with the port.
  TextKeyer* ownTimingKeyer();
  // Stalls the guards caught in this run, over every port.
  std::uint64_t stalls() const;
  // The key log's problems; none without a key log.
  KeyLogPort::Problems keyLogProblems() const;
  // The loop on the open port, or null before Open; for tools and benchmarks.
  Loop* loop();
  StationWorker& worker() { return worker_; }

 private:
  // One opened port and everything that lives with it, in the order it is made: destroyed
  // the other way round, so the guard's thread is joined first, the release unregistered
  // before the port goes, and the sidetone outlives the port that plays into it.
  struct PortStack;

  void Close();

  StationCore& core_;
  RuntimeOptions options_;
  Opener opener_;
  std::optional<PortSpec> portSpec_;
  std::string sidetoneWarning_;
  std::uint64_t stallsBefore_ = 0;  // caught by the guards of ports already closed
  // Plays what every port keys: outlives them all (opened once, with the first).
  std::unique_ptr<SidetoneOutput> sidetone_;
  bool sidetoneTried_ = false;
  // The key log, kept across port changes around whichever port is open: made at the first
  // opening (tried once), before the stack that keys through it.
  std::unique_ptr<KeyLogPort> keyLog_;
  bool keyLogTried_ = false;
  // The feed of a keyed line decoded by the look-back decoder; goes after the stack.
  std::unique_ptr<DecodeFeed> lineFeed_;
  std::unique_ptr<PortStack> stack_;
  // Last member: stopped and joined first on destruction, before the port it runs on goes.
  StationWorker worker_;
};

}  // namespace didada
