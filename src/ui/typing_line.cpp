#include "ui/typing_line.hpp"

#include <optional>
#include <string_view>

#include <QKeyEvent>

#include "transmit/keyboard_layout.hpp"
#include "ui/qt_text.hpp"

namespace didada {
namespace {

// Where the platform reports X11 key codes, they are Linux evdev codes plus 8.
constexpr quint32 kEvdevOffset = 8;

struct QtKeyRow {
  int key;
  char usKey;
};

// Without a scan code the key code is all there is: Latin letters and the US punctuation keys
// that carry a Russian letter, shifted or not. Any other layout's key codes say nothing about
// the key's position.
constexpr QtKeyRow kUsKeysByQtKey[] = {
    {Qt::Key_QuoteLeft, '`'},    {Qt::Key_AsciiTilde, '`'}, {Qt::Key_BracketLeft, '['}, {Qt::Key_BraceLeft, '['},
    {Qt::Key_BracketRight, ']'}, {Qt::Key_BraceRight, ']'}, {Qt::Key_Semicolon, ';'},   {Qt::Key_Colon, ';'},
    {Qt::Key_Apostrophe, '\''},  {Qt::Key_QuoteDbl, '\''},  {Qt::Key_Comma, ','},       {Qt::Key_Less, ','},
    {Qt::Key_Period, '.'},       {Qt::Key_Greater, '.'},
};

bool HasEvdevScanCodes() {
#if defined(Q_OS_LINUX)
  return true;
#else
  return false;
#endif
}

std::optional<char> UsKeyOf(const QKeyEvent& event) {
  if (event.nativeScanCode() != 0 && HasEvdevScanCodes()) {
    if (event.nativeScanCode() < kEvdevOffset) return std::nullopt;
    return UsKeyForEvdevCode(static_cast<int>(event.nativeScanCode() - kEvdevOffset));
  }
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char>('a' + (key - Qt::Key_A));
  for (const QtKeyRow& row : kUsKeysByQtKey) {
    if (row.key == key) return row.usKey;
  }
  return std::nullopt;
}

// Capital when the system would type one: Shift, or Caps Lock on a letter key (the system's
// own letter tells); punctuation keys follow Shift alone.
bool TypesCapital(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.size() == 1 && text.front().isLetter()) return text.front().isUpper();
  return event.modifiers().testFlag(Qt::ShiftModifier);
}

}  // namespace

TypingLine::TypingLine(QWidget* parent) : QLineEdit(parent) {}

void TypingLine::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    const QString taken = text();
    clear();
    event->accept();
    emit entered(taken);
    return;
  }
  constexpr Qt::KeyboardModifiers kCommandModifiers =
      Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::GroupSwitchModifier;
  if (!(event->modifiers() & kCommandModifiers)) {
    if (const auto usKey = UsKeyOf(*event)) {
      if (const auto letter = TypedLetterForKey(*usKey, mode_, TypesCapital(*event))) {
        insert(FromCp1251(std::string_view(&*letter, 1)));
        event->accept();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace didada
