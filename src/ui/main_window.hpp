#pragma once

#include <array>
#include <optional>

#include <QRect>
#include <QString>
#include <QWidget>

#include "text/language_mode.hpp"
#include "ui/station_resources.hpp"  // StationIcon(), the window icon of both windows

class QAction;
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
// group frames. A view only: it shows what the station sets and reports what the operator does
// through its signals; it decides nothing. Closing the window is left to the station (an event
// filter). GUI thread only.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kControlCount = 44;
  static constexpr int kGroupFrameCount = 4;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // What the station shows.
  // The label shows characters per minute, the one beside it the same in words per minute.
  void setTxSpeed(qint64 charactersPerMinute);
  // The speed control steps a word a minute at a time (else a position at a time).
  void setSpeedStepsInWpm(bool on);
  void setReceivedSpeed(qint64 charactersPerMinute);
  // The RU/EN box, its label and the typing line's keyboard follow the mode.
  void setLanguage(LanguageMode mode);
  void setGreenwichText(const QString& text);
  // The receiver extended the line: the operator's caret stays where it was while typing.
  void setReceiveLineText(const QString& text);
  void setSignalLineText(const QString& text);
  void prependJournalLine(const QString& line);
  void setJournalLines(const QStringList& lines);
  void appendTypingText(const QString& text);
  void setKeyCaption(int n, const QString& caption);  // n = 1..12
  // Why the frequency is what it is (the rig's state): the tooltip of "Авто" and the band list.
  void setFrequencyToolTip(const QString& text);
  // The rig's state as a line of text in the top row ("" when no rig is configured).
  void setRigState(const QString& text);
  // With "Авто" ticked and a rig configured: the frequency box shows the rig's frequency as the
  // journal stamps it ("" while the rig gives none); unticking brings the band back.
  void showRigFrequency(const QString& stamp);
  // A one-click correction of the Greenwich time ("" hides it); clicked: greenwichAdviceTaken.
  void setGreenwichAdvice(const QString& text);
  QLabel* rigStateLabel() const { return rigStateLabel_; }
  QLabel* greenwichAdviceLabel() const { return greenwichAdviceLabel_; }

  // The controls, for tests and tools; the station uses the setters and signals.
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
  // Beside the transmit speed: it in words per minute (PARIS); empty until the speed is shown.
  QLabel* wpmLabel() const { return wpmLabel_; }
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
  // "Порт", added in the gap between "Установки" and "ВЫХОД"; not one of the table's items.
  QPushButton* portButton() const { return portButton_; }
  // "Стоп": Esc (or Pause) wherever the focus is in the window; no control of its own.
  QAction* stopAction() const { return stopAction_; }

  // The band the operator last picked from the list; empty once the operator has typed into
  // the combo's edit field (a typed text is never a band) and before the first pick.
  std::optional<QString> selectedBand() const { return selectedBand_; }

  // Control number item (1..44, the order of the window's control table), for tests and
  // tools that walk every control.
  QWidget* control(int item) const;
  // Group frame index (0..3) in client coordinates: the pixels its one-pixel outline covers.
  static QRect groupFrame(int index);

 signals:
  void textEntered(const QString& text);  // Enter in the typing line; the line is emptied
  void functionButtonClicked(int n);      // 1..12
  void receiveLineEdited(const QString& text);
  void qCodeToggled(bool on);
  void abbreviationsToggled(bool on);
  void speedIndexChanged(int index);  // 1..128
  void txAutoClicked(bool checked);
  void freqAutoClicked(bool checked);
  void languageClicked(bool russian);
  void bandPicked(const QString& band);  // chosen from the list
  void bandCleared();                    // a text typed over the band: no band
  void openJournalClicked();
  void saveJournalClicked();
  void clearJournalClicked();
  void settingsClicked();
  void exitClicked();
  void portDialogRequested();
  void greenwichAdviceTaken();
  void stopRequested();  // "Стоп": the transmission is to end now

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void FitCaptions();
  void ConnectSignals();
  void SetUpBandCombo(QComboBox* combo);
  void BuildPortButton();
  void BuildStatusLines();
  void BuildStopAction();
  void BuildWpmLabel();

  std::array<QWidget*, kControlCount> controls_{};
  std::optional<QString> selectedBand_;
  QPushButton* portButton_ = nullptr;
  QLabel* rigStateLabel_ = nullptr;
  QLabel* greenwichAdviceLabel_ = nullptr;
  bool rigFrequencyShown_ = false;
  QAction* stopAction_ = nullptr;
  QLabel* wpmLabel_ = nullptr;
};

}  // namespace didada
