#pragma once

#include <string>

#include "netkeyer/net_keyer_session.hpp"
#include "station/station_core.hpp"

namespace didada {

// A logger's requests on the station core: its send path, journal, Stop and speed control.
// The sidetone is the shell's: its three calls do nothing here.
class StationNetKeyer : public NetKeyerStation {
 public:
  explicit StationNetKeyer(StationCore& core) : core_(core) {}

  void Key(std::string pattern) override { core_.SendPattern(std::move(pattern)); }
  void Journal(const std::string& text) override { core_.JournalSentText(text); }
  std::size_t UnitsLeft() const override { return core_.UnitsLeftToKey(); }
  void Stop() override { core_.StopSending(); }
  int SpeedIndex() const override { return core_.speedIndex(); }
  void SetSpeedIndex(int speedIndex) override { core_.OnSpeedChange(speedIndex); }
  void SetTone(int /*hz*/) override {}
  void SetVolume(int /*percent*/) override {}
  void ResetSound() override {}

 private:
  StationCore& core_;
};

}  // namespace didada
