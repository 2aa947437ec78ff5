#pragma once

#include <QLineEdit>
#include <QString>

#include "text/language_mode.hpp"

class QKeyEvent;

namespace didada {

// The line the operator types the text to send into. Enter takes the whole text, empties the
// line and reports the text; the key goes no further.
//
// This platform has no keyboard layout per program, so the line follows LanguageMode itself:
// a letter key types the letter of the mode's layout at that key's physical position
// (Russian ЙЦУКЕН or US), whatever layout the system has. GUI thread only.
class TypingLine : public QLineEdit {
  Q_OBJECT

 public:
  explicit TypingLine(QWidget* parent = nullptr);

  void setLanguageMode(LanguageMode mode) { mode_ = mode; }
  LanguageMode languageMode() const { return mode_; }

 signals:
  void entered(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  LanguageMode mode_ = LanguageMode::Russian;
};

}  // namespace didada
