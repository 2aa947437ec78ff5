#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QSocketNotifier>

#include "audio/sidetone_output.hpp"
#include "netkeyer/net_keyer_session.hpp"
#include "netkeyer/udp_keyer_server.hpp"
#include "station/station_net_keyer.hpp"

class QSpinBox;

namespace didada {

// The loggers' server in the Qt shell: its socket is read when readable, on the GUI thread,
// and its requests go to the core as the operator's would. A speed a logger sets moves the
// speed control, so the window shows it; tone and volume go to the sidetone, when there is one.
class NetKeyerLink : public QObject {
 public:
  // `sidetone` may be null (no sound output); everything passed must outlive the link.
  NetKeyerLink(std::unique_ptr<UdpKeyerServer> server, StationCore& core, QSpinBox& speedControl,
               SidetoneOutput* sidetone, SidetoneSettings operatorSound);

  // The worker has handed something over: the next queued request may be due.
  void Pump() { session_.Pump(); }

 private:
  class ShellStation final : public StationNetKeyer {
   public:
    ShellStation(StationCore& core, QSpinBox& speedControl, SidetoneOutput* sidetone, SidetoneSettings sound);
    void SetSpeedIndex(int speedIndex) override;
    void SetTone(int hz) override;
    void SetVolume(int percent) override;
    void ResetSound() override;

   private:
    void ApplySound();

    QSpinBox& speedControl_;
    SidetoneOutput* sidetone_;
    SidetoneSettings operatorSound_;
    double pitchHz_;
    double level_;
    bool silent_ = false;
  };

  std::unique_ptr<UdpKeyerServer> server_;
  ShellStation station_;
  NetKeyerSession session_;
  QSocketNotifier notifier_;
};

}  // namespace didada
