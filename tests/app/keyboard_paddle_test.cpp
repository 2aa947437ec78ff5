// Left and right Ctrl as a paddle's contacts, told apart by their key symbols.
#include "app/keyboard_paddle.hpp"

#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "port/port.hpp"

namespace didada {

class KeyboardPaddleTest : public QObject {
  Q_OBJECT

 private slots:
  void leftCtrlIsTheDitRightCtrlTheDah() {
    std::vector<int> changes;
    KeyboardPaddle paddle([&](std::uint8_t contacts) { changes.push_back(contacts); });
    qApp->installEventFilter(&paddle);
    QLineEdit field;
    const auto send = [&](QEvent::Type type, quint32 symbol, bool repeat = false) {
      QKeyEvent event(type, Qt::Key_Control, Qt::ControlModifier, 0, symbol, 0, QString(), repeat);
      QApplication::sendEvent(&field, &event);
    };
    send(QEvent::KeyPress, 0xFFE3);
    send(QEvent::KeyPress, 0xFFE3, true);  // auto-repeat changes nothing
    send(QEvent::KeyPress, 0xFFE4);
    send(QEvent::KeyRelease, 0xFFE3);
    send(QEvent::KeyPress, 0);  // a Ctrl the platform does not name
    QEvent leaving(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &leaving);
    qApp->removeEventFilter(&paddle);
    const std::vector<int> expected = {kDitContactBit, kDitContactBit | kDahContactBit, kDahContactBit, 0};
    QCOMPARE(changes, expected);
  }
};

}  // namespace didada

QTEST_MAIN(didada::KeyboardPaddleTest)
#include "keyboard_paddle_test.moc"
