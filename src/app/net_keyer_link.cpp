/*
 * Carries loggers' datagrams from the UDP socket to the station and the answers back. The notifier
 * fires on the GUI thread, the server hands each datagram to the session, and the session acts on
 * the station through ShellStation and replies through the server.
 */
#include "app/net_keyer_link.hpp"

#include <cstdio>

#include <QSpinBox>

namespace didada {
namespace {

// Full scale clips; the loudest a logger can ask for stays below it.
constexpr double kLoudest = 0.9;

}  // namespace

// pitchHz_ and level_ read operatorSound_, not the moved-from sound, so operatorSound_ must stay
// declared before them.
NetKeyerLink::ShellStation::ShellStation(StationCore& core, QSpinBox& speedControl, SidetoneOutput* sidetone,
                                         SidetoneSettings sound)
    : StationNetKeyer(core),
      speedControl_(speedControl),
      sidetone_(sidetone),
      operatorSound_(std::move(sound)),
      pitchHz_(operatorSound_.pitchHz),
      level_(operatorSound_.level) {}

void NetKeyerLink::ShellStation::SetSpeedIndex(int speedIndex) {
  // The control tells the core through its own signal, as when the operator turns it.
  speedControl_.setValue(speedIndex);
}

// Zero mutes but keeps the last pitch, and the level is untouched, so a later non-zero tone sounds
// at the level then set.
void NetKeyerLink::ShellStation::SetTone(int hz) {
  silent_ = hz == 0;
  if (!silent_) pitchHz_ = hz;
  ApplySound();
}

// 50 percent gives 0.9 * 50 / 100 = 0.45. While muted the level is only remembered.
void NetKeyerLink::ShellStation::SetVolume(int percent) {
  level_ = kLoudest * percent / 100.0;
  ApplySound();
}

void NetKeyerLink::ShellStation::ResetSound() {
  silent_ = false;
  pitchHz_ = operatorSound_.pitchHz;
  level_ = operatorSound_.level;
  ApplySound();
}

void NetKeyerLink::ShellStation::ApplySound() {
  if (sidetone_ == nullptr) return;
  sidetone_->renderer().SetPitch(pitchHz_);
  sidetone_->renderer().SetLevel(silent_ ? 0.0 : level_);
}

// Members are built in declaration order: server_ must precede notifier_, which needs its
// descriptor, and station_ precedes session_, which is given it.
NetKeyerLink::NetKeyerLink(std::unique_ptr<UdpKeyerServer> server, StationCore& core, QSpinBox& speedControl,
                           SidetoneOutput* sidetone, SidetoneSettings operatorSound)
    : server_(std::move(server)),
      station_(core, speedControl, sidetone, std::move(operatorSound)),
      session_(station_, [this](const NetKeyerPeer& to, std::string_view bytes) { server_->Send(to, bytes); }),
      notifier_(server_->Fd(), QSocketNotifier::Read) {
  session_.onNote = [](const std::string& note) {
    std::fprintf(stderr, "didada: a logger's request: %s\n", note.c_str());
  };
  connect(&notifier_, &QSocketNotifier::activated, this, [this] {
    server_->ReceiveAll(
        [this](std::string_view datagram, const NetKeyerPeer& from) { session_.OnRequest(datagram, from); });
  });
}

}  // namespace didada
