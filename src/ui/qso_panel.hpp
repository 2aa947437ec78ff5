#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace didada {

// What the operator has typed for the contact in hand.
struct QsoPanelFields {
  QString call;
  QString rstSent;
  QString rstReceived;
  QString name;
  QString qth;
  QString note;
};

// The QSO log's window: a window of its own beside the main window, whose controls stay at
// their fixed places. Call, the two reports, name, QTH and a note; "Записать" (or Enter in
// Call) asks for the contact to be logged; the call offered from the received text, which the
// operator takes with a click; what was worked before with this call; the last contacts. A
// view: the station decides and fills it. GUI thread only.
class QsoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit QsoPanel(QWidget* parent = nullptr);

  QsoPanelFields fields() const;
  void setCall(const QString& call);
  // After a contact was logged: empty fields, reports back at 599.
  void clearContact();
  // The call offered from the received text, highlighted; none hides it.
  void setCandidate(const std::optional<QString>& call);
  // Earlier contacts with the call in Call, one line each; empty: none.
  void setWorkedBefore(const QStringList& lines);
  void setRecent(const QStringList& lines);
  // One line under the fields: what the last logging did, or why it failed.
  void setStatus(const QString& text, bool error);
  void setPreferences(bool qCodesInRussian, bool cutNumbers);

  // For tests and tools.
  QLineEdit* callEdit() const { return call_; }
  QLineEdit* rstSentEdit() const { return rstSent_; }
  QLineEdit* rstReceivedEdit() const { return rstReceived_; }
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* qthEdit() const { return qth_; }
  QLineEdit* noteEdit() const { return note_; }
  QPushButton* logButton() const { return log_; }
  QPushButton* candidateButton() const { return candidate_; }
  QLabel* workedBeforeLabel() const { return workedBefore_; }
  QLabel* statusLabel() const { return status_; }
  QListWidget* recentList() const { return recent_; }
  QCheckBox* qCodesInRussianBox() const { return qCodesInRussian_; }
  QCheckBox* cutNumbersBox() const { return cutNumbers_; }

 signals:
  void logRequested();
  void callEdited(const QString& call);
  void qCodesInRussianToggled(bool on);
  void cutNumbersToggled(bool on);

 private:
  QLineEdit* call_ = nullptr;
  QLineEdit* rstSent_ = nullptr;
  QLineEdit* rstReceived_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* qth_ = nullptr;
  QLineEdit* note_ = nullptr;
  QPushButton* log_ = nullptr;
  QPushButton* candidate_ = nullptr;
  QLabel* workedBefore_ = nullptr;
  QLabel* status_ = nullptr;
  QListWidget* recent_ = nullptr;
  QCheckBox* qCodesInRussian_ = nullptr;
  QCheckBox* cutNumbers_ = nullptr;
};

}  // namespace didada
