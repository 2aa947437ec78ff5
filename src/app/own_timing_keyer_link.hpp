#pragma once

#include <string>

#include <QObject>
#include <QTimer>

#include "port/text_keyer.hpp"

class QSpinBox;

namespace didada {

class StationCore;

// What a keyer with its own timing (a WinKeyer) sends back, looked at on the GUI thread: the
// letters its paddle sent are journaled a word at a time, as sent text; its speed pot moves
// the speed control; trouble on its line is said once on the terminal.
class OwnTimingKeyerLink : public QObject {
 public:
  // Everything passed must outlive the link.
  OwnTimingKeyerLink(TextKeyer& keyer, StationCore& core, QSpinBox& speedControl);

 private:
  void Look();
  void JournalWord();

  TextKeyer& keyer_;
  StationCore& core_;
  QSpinBox& speedControl_;
  QTimer timer_;
  std::string word_;
  int quietLooks_ = 0;  // looks without a paddle letter since the last one
  bool problemShown_ = false;
};

}  // namespace didada
