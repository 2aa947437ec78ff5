#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "netkeyer/net_keyer_peer.hpp"
#include "netkeyer/net_keyer_request.hpp"

namespace didada {

// What a logger's requests do to the station. GUI thread, like everything behind it.
class NetKeyerStation {
 public:
  virtual ~NetKeyerStation() = default;
  // The send path: a KeyPattern to the keyer and the signal line.
  virtual void Key(std::string pattern) = 0;
  // A sent text (Windows-1251) to the journal.
  virtual void Journal(const std::string& text) = 0;
  // Units still to key of everything sent, by the logger or the operator.
  virtual std::size_t UnitsLeft() const = 0;
  // The station's Stop.
  virtual void Stop() = 0;
  virtual int SpeedIndex() const = 0;
  virtual void SetSpeedIndex(int speedIndex) = 0;
  // The sidetone: a pitch in Hz (0 = silent) and a volume in percent.
  virtual void SetTone(int hz) = 0;
  virtual void SetVolume(int percent) = 0;
  // The sidetone as the operator's preferences have it.
  virtual void ResetSound() = 0;
};

// The logger's side of the station: requests in arrival order. Texts, speed changes and
// tunes are queued and each starts only when everything sent before it has been keyed, so a
// speed step takes effect exactly between the signs around it and a reply leaves when its text
// is done; tone, volume, reset and abort act at once.
class NetKeyerSession {
 public:
  using Reply = std::function<void(const NetKeyerPeer& to, std::string_view bytes)>;

  NetKeyerSession(NetKeyerStation& station, Reply reply);

  // One datagram from `from`; what can start now, starts.
  void OnRequest(std::string_view datagram, const NetKeyerPeer& from);
  // The keyer may have moved on: starts every queued step whose turn has come. Call it at
  // every wake of the worker's hand-over.
  void Pump();
  // Nothing queued: every request so far has been handed to the station.
  bool Idle() const { return steps_.empty(); }

  // Each refused or ignored kind of request once, UTF-8, for the terminal.
  std::function<void(const std::string& note)> onNote;

 private:
  struct Step {
    NetKeyerCode code;
    int value = 0;
    std::string text;
    NetKeyerPeer peer;
  };

  void SetWpm(int wpm);
  int CurrentWpm() const;
  void Abort();
  void Note(const std::string& note);

  NetKeyerStation& station_;
  Reply reply_;
  std::deque<Step> steps_;
  // ESC h: the reply and its sender, sent after the next text.
  std::optional<Step> replyAfter_;
  // The operator's speed before the first change a logger made; Reset returns to it.
  std::optional<int> operatorSpeedIndex_;
  // The logger's last speed and the position it chose for it: steps count from the exact WPM
  // while the operator has not moved the control since.
  std::optional<std::pair<int, int>> loggerSpeed_;
  std::set<std::string> noted_;
};

}  // namespace didada
