#pragma once

#include <array>

#include <QObject>

namespace didada {

// Which of F1..F12 are held, as seen by the program's own windows (installed on the
// application, so it works whichever window or control has the focus). The 33 ms poll reads
// it; a press shorter than one poll still counts as held for that poll.
class FunctionKeyTracker : public QObject {
 public:
  using QObject::QObject;
  std::array<bool, 12> TakeHeld();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<bool, 12> held_{};
  std::array<bool, 12> pressedSincePoll_{};
};

}  // namespace didada
