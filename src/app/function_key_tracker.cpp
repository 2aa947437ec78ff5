#include "app/function_key_tracker.hpp"

#include <QEvent>
#include <QKeyEvent>

namespace didada {

std::array<bool, 12> FunctionKeyTracker::TakeHeld() {
  std::array<bool, 12> down{};
  for (std::size_t i = 0; i < down.size(); ++i) down[i] = held_[i] || pressedSincePoll_[i];
  pressedSincePoll_ = {};
  return down;
}

bool FunctionKeyTracker::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int index = key->key() - Qt::Key_F1;
    // A key event reaches the filter once per receiving object along its way; only the
    // widget that got it first matters, and repeats change nothing.
    if (index >= 0 && index < 12 && !key->isAutoRepeat() && watched->isWidgetType()) {
      if (type == QEvent::KeyPress) {
        held_[index] = true;
        pressedSincePoll_[index] = true;
      } else {
        held_[index] = false;
      }
    }
  } else if (type == QEvent::ApplicationDeactivate) {
    // The release of a key held while leaving the program never reaches it.
    held_ = {};
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace didada
