#pragma once

#include <array>
#include <optional>

#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/station_resources.hpp"  // StationIcon(), the window icon of both windows

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QSpinBox;

namespace didada {

class JournalMemo;
class TypingLine;

// The station's main window: every control the operator works with, at fixed pixel positions
// in the client area (they never move or stretch when the window is resized), and the four
// group frames. A view only: the station wires the controls and writes their texts with the
// widgets' own setters. Closing the window is left to the station (an event filter).
// GUI thread only.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kControlCount = 44;
  static constexpr int kGroupFrameCount = 4;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  QLineEdit* receiveLine() const;
  QLabel* greenwichLabel() const;
  QPushButton* functionButton(int n) const;  // n = 1..12, F1..F12
  TypingLine* typingLine() const;
  QCheckBox* qCodeBox() const;
  QCheckBox* abbreviationBox() const;
  QCheckBox* autoAnswerBox() const;
  JournalMemo* journalMemo() const;
  QCheckBox* txAutoBox() const;
  QSpinBox* speedControl() const;
  QLabel* txSpeedLabel() const;
  QLabel* rxSpeedLabel() const;
  QCheckBox* languageBox() const;  // checked = Russian
  QLabel* languageLabel() const;
  QComboBox* bandCombo() const;
  QCheckBox* freqAutoBox() const;
  QLineEdit* signalLine() const;
  QPushButton* openJournalButton() const;
  QPushButton* saveJournalButton() const;
  QPushButton* clearJournalButton() const;
  QPushButton* settingsButton() const;
  QPushButton* exitButton() const;

  // The band the operator last picked from the list; empty once the operator has typed into
  // the combo's edit field (a typed text is never a band) and before the first pick.
  std::optional<QString> selectedBand() const { return selectedBand_; }

  // Control number item (1..44, the order of the window's control table), for tests and
  // tools that walk every control.
  QWidget* control(int item) const;
  // Group frame index (0..3) in client coordinates: the pixels its one-pixel outline covers.
  static QRect groupFrame(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void SetUpBandCombo(QComboBox* combo);

  std::array<QWidget*, kControlCount> controls_{};
  std::optional<QString> selectedBand_;
};

}  // namespace didada
