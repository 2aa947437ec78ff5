#include "app/keyboard_paddle.hpp"

#include <QEvent>
#include <QKeyEvent>

#include "port/port.hpp"

namespace didada {
namespace {

// The platform's key symbols of the two Ctrl keys (X11 and Wayland alike): Qt gives both as
// Qt::Key_Control.
constexpr quint32 kLeftControlSymbol = 0xFFE3;
constexpr quint32 kRightControlSymbol = 0xFFE4;

}  // namespace

bool KeyboardPaddle::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Once per key: the filter sees the event again at every object on its way.
    if (key->key() == Qt::Key_Control && !key->isAutoRepeat() && watched->isWidgetType()) {
      std::uint8_t bit = 0;
      if (key->nativeVirtualKey() == kLeftControlSymbol) bit = kDitContactBit;
      if (key->nativeVirtualKey() == kRightControlSymbol) bit = kDahContactBit;
      if (bit != 0) Set(type == QEvent::KeyPress ? (contacts_ | bit) : (contacts_ & ~bit));
    }
  } else if (type == QEvent::ApplicationDeactivate) {
    Set(0);
  }
  return QObject::eventFilter(watched, event);
}

void KeyboardPaddle::Set(std::uint8_t contacts) {
  if (contacts == contacts_) return;
  contacts_ = contacts;
  if (onChange_) onChange_(contacts);
}

}  // namespace didada
