#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>

#include "audio/keying_mute_port.hpp"
#include "audio/recording_decode.hpp"
#include "audio/sidetone_output.hpp"
#include "paddle/paddle_keyer.hpp"
#include "port/port_list.hpp"
#include "port/port_spec.hpp"
#include "rig/rig_address.hpp"
#include "rig/rigctld_process.hpp"

namespace didada {

// How the operator keys, beyond the station's settings file.
struct KeyerPreferences {
  PaddleSettings paddle;         // keyer/mode, keyer/swap, keyer/switchpoint (percent)
  double debounceMs = 3;         // keyer/debounceMs: a contact's bounces after a change are ignored
  double weight = 3;             // keyer/weight: the dah over the dit, 2.5..4.5
  double overallWpm = 0;         // keyer/farnsworthWpm: the gaps stretched to this speed; 0: off
  bool speedStepsInWpm = false;  // keyer/speedStepsInWpm: the speed control steps a word a minute
  bool keyboardPaddle = false;   // keyer/keyboardPaddle: left and right Ctrl are a paddle
  // keyer/mode names none of the modes: the reason (UTF-8); the default mode is taken.
  std::string error;
};

// What the station remembers beyond its own two files: the chosen port (the --port value,
// with its line mapping), the rig to read the frequency from and the sidetone. Kept in the
// platform's configuration folder through QSettings, ~/.config/didada/didada.conf, never in the
// station's settings file, whose format stays as it is. GUI thread only.
class Preferences {
 public:
  Preferences();
  // Another file, for tests.
  explicit Preferences(const QString& file);

  // The remembered port, nullopt when none was chosen yet. UTF-8.
  std::optional<std::string> port() const;
  // Remembers `value` and writes the file at once, so a crash does not lose the choice; false
  // when the file could not be written.
  bool setPort(const std::string& value);

  // rig/address, HOST[:PORT] (UTF-8); "" or absent: no rig.
  std::string rigAddressText() const;
  bool setRigAddressText(const std::string& value);
  // The rig address as parsed; nullopt without one; an error for an address that does not parse.
  Result<std::optional<RigAddress>, RigError> rigAddress() const;
  // rig/startRigctld with rig/model, rig/device and rig/baud: the rigctld the station starts
  // for the operator, listening on the rig address's port; nullopt when it is not to be started.
  std::optional<RigctldOptions> rigctld() const;
  // The model, device and speed as remembered, whether rigctld is to be started or not.
  RigctldOptions rigctldSettings() const;
  bool startsRigctld() const;
  bool setRigctld(const RigctldOptions& options, bool start);

  // sidetone/enabled, sidetone/pitch (Hz), sidetone/level (0..1 of full scale) and
  // sidetone/device (a PortAudio output; empty: the default output), sidetone/latencyMs (the
  // tone's own delay behind the key line, 1–100 ms). Values out of range fall back to the
  // defaults: 650 Hz is where operators' ears expect it, a level of 1 clips.
  SidetoneSettings sidetone() const;

  // audio/pitch: the CW pitch of a sound input in Hz, fixed by the operator; 0 (or absent, or
  // outside 300–1200 Hz) = searched and followed as it drifts.
  double audioPitch() const;
  bool setAudioPitch(double hz);
  // audio/regenerate: a sound input's element lengths pulled towards whole units (as
  // `didada-cli audio --regenerate`); off unless set.
  bool audioRegenerate() const;
  // audio/receiver (off unless set true): a sound input decoded by the keyed-line receiver
  // (as `didada-cli audio --receiver`) instead of the look-back decoder; audio/squelch:
  // "auto" (unless set), "off" or a level from 0 to 40 dB the tone must stand over the band's
  // noise for the look-back decoder to take it; anything else is "auto"; audio/hard (off
  // unless set true): the look-back decoder reads each word from the detector's edges alone
  // (as `didada-cli audio --hard`) instead of weighing the tone's envelope.
  SoundDecode soundDecode() const;
  // receive/lookback (off unless set true): a keyed line (parallel, serial, replay, loopback)
  // decoded by the look-back decoder instead of the keyed-line receiver.
  bool keyedLineLookback() const;
  // audio/muteWhileKeying (on unless set false) and audio/muteTailMs (150 unless set, 0 to
  // 2000): a live sound input is not decoded while the station keys and for that long after,
  // so the radio's monitor of the station's own signal is not taken for a received one.
  KeyingMute keyingMute() const;

  // log/qCodesInRussian: Q-codes heard in Russian mode («ЩРА?») translated as their Latin
  // twins; off unless set, so the journal's translation stays as it always was.
  bool qCodesInRussian() const;
  bool setQCodesInRussian(bool on);
  // log/cutNumbers: {NR} keyed with 0 as T and 9 as N; off unless set.
  bool cutNumbers() const;
  bool setCutNumbers(bool on);
  // The keyer's preferences; a value out of its range falls back to its default.
  KeyerPreferences keyer() const;
  // netKeyer/address: where loggers send what they key, "off" or [HOST:]PORT (default
  // 127.0.0.1:6789); netKeyer/allowed: the senders, besides this machine, that a server on
  // another address than loopback takes (numeric addresses, commas between). UTF-8.
  std::string netKeyer() const;
  std::string netKeyerAllowed() const;

  QString fileName() const { return settings_.fileName(); }

 private:
  QSettings settings_;
};

// The port of this run: the --port value when one was given (for this run only), else the
// remembered one, else the first parallel port of `ports` (what ListPorts found). nullopt when
// there is none of these, or the remembered value no longer names a port: the operator is to
// choose in "Порт".
std::optional<PortSpec> StartupPort(const std::optional<PortSpec>& commandLinePort, const Preferences& preferences,
                                    const std::vector<PortChoice>& ports);

// The rig of this run: the --rig address when one was given (for this run only), else the
// one in the preferences, else none; an error for an unreadable preference.
Result<std::optional<RigAddress>, RigError> StartupRig(const std::optional<RigAddress>& commandLineRig,
                                                       const Preferences& preferences);

}  // namespace didada
