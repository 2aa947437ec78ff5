#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

namespace didada {

// A paddle on the keyboard: left Ctrl is the dit contact, right Ctrl the dah contact, while any
// window of the program has the focus (installed on the application). Each change is handed
// on at once as kDitContactBit | kDahContactBit; leaving the program lets both go, as their
// release never reaches it. Only while the preference asks for it: otherwise Ctrl would key the
// transmitter. GUI thread.
class KeyboardPaddle : public QObject {
 public:
  explicit KeyboardPaddle(std::function<void(std::uint8_t contacts)> onChange, QObject* parent = nullptr)
      : QObject(parent), onChange_(std::move(onChange)) {}

  std::uint8_t Contacts() const { return contacts_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Set(std::uint8_t contacts);

  std::function<void(std::uint8_t)> onChange_;
  std::uint8_t contacts_ = 0;
};

}  // namespace didada
