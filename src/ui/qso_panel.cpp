/*
 * Lays out the contact log window and passes text between its widgets and the code that owns it;
 * nothing is stored or looked up here. Typing in the call field goes out as callEdited, while
 * Enter there or the button goes out as logRequested, after which the receiver can read fields().
 * setCall and clearContact emit callEdited themselves, because QLineEdit reports textEdited only
 * for the operator's own edits.
 */
#include "ui/qso_panel.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace didada {
namespace {

const QString kDefaultRst = QStringLiteral("599");

}  // namespace

// Qt::Window keeps this a top-level window even when a parent is given; the parent still owns and
// deletes it.
QsoPanel::QsoPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Журнал связей"));
  call_ = new QLineEdit(this);
  // Call signs are Latin letters, digits and "/"; typed in lower case they are shown upper.
  call_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9/]{0,16}")), call_));
  rstSent_ = new QLineEdit(kDefaultRst, this);
  rstReceived_ = new QLineEdit(kDefaultRst, this);
  name_ = new QLineEdit(this);
  qth_ = new QLineEdit(this);
  note_ = new QLineEdit(this);
  log_ = new QPushButton(QStringLiteral("Записать"), this);
  candidate_ = new QPushButton(this);
  candidate_->setStyleSheet(QStringLiteral("QPushButton { background: #fff2a8; font-weight: bold; }"));
  candidate_->setToolTip(QStringLiteral("Позывной из принятого текста: нажмите, чтобы взять его"));
  candidate_->hide();
  workedBefore_ = new QLabel(this);
  workedBefore_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
  workedBefore_->setWordWrap(true);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  recent_ = new QListWidget(this);
  qCodesInRussian_ = new QCheckBox(QStringLiteral("Q-коды в русском режиме (ЩРА? = QRA?)"), this);
  cutNumbers_ = new QCheckBox(QStringLiteral("Сокращённые цифры в {NR} (9 = N, 0 = T)"), this);

  auto* reports = new QHBoxLayout;
  reports->addWidget(rstSent_);
  reports->addWidget(new QLabel(QStringLiteral("прин."), this));
  reports->addWidget(rstReceived_);
  auto* callRow = new QHBoxLayout;
  callRow->addWidget(call_, 1);
  callRow->addWidget(candidate_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Позывной"), callRow);
  form->addRow(QStringLiteral("RST отд."), reports);
  form->addRow(QStringLiteral("Имя"), name_);
  form->addRow(QStringLiteral("QTH"), qth_);
  form->addRow(QStringLiteral("Заметка"), note_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(workedBefore_);
  layout->addWidget(log_);
  layout->addWidget(status_);
  layout->addWidget(new QLabel(QStringLiteral("Последние связи"), this));
  layout->addWidget(recent_, 1);
  layout->addWidget(qCodesInRussian_);
  layout->addWidget(cutNumbers_);
  resize(420, 480);

  // setText does not fire textEdited, so the upper-casing cannot re-enter this handler. It does
  // move the cursor to the end: with "r" typed after the first letter of UA1AA the cursor is at 2,
  // would jump to 6 and is put back to 2.
  connect(call_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper != text) {
      const int cursor = call_->cursorPosition();
      call_->setText(upper);
      call_->setCursorPosition(cursor);
    }
    emit callEdited(upper);
  });
  // QLineEdit holds Enter back while the validator rejects the text, but an empty text matches the
  // pattern, so logRequested can arrive with an empty call.
  connect(call_, &QLineEdit::returnPressed, this, &QsoPanel::logRequested);
  connect(log_, &QPushButton::clicked, this, &QsoPanel::logRequested);
  connect(candidate_, &QPushButton::clicked, this, [this] {
    // The button's caption is the call itself. The click does not hide the button; that takes a
    // setCandidate without a call.
    setCall(candidate_->text());
    call_->setFocus();
  });
  connect(qCodesInRussian_, &QCheckBox::toggled, this, &QsoPanel::qCodesInRussianToggled);
  connect(cutNumbers_, &QCheckBox::toggled, this, &QsoPanel::cutNumbersToggled);
}

QsoPanelFields QsoPanel::fields() const {
  // The order must follow the members of QsoPanelFields, since six strings in a swapped order
  // would still compile.
  return {call_->text().trimmed().toUpper(), rstSent_->text().trimmed(), rstReceived_->text().trimmed(),
          name_->text().trimmed(),           qth_->text().trimmed(),     note_->text().trimmed()};
}

void QsoPanel::setCall(const QString& call) {
  call_->setText(call.toUpper());
  emit callEdited(call_->text());
}

void QsoPanel::clearContact() {
  call_->clear();
  rstSent_->setText(kDefaultRst);
  rstReceived_->setText(kDefaultRst);
  name_->clear();
  qth_->clear();
  note_->clear();
  // Cleared before callEdited goes out, so a directly connected receiver that calls
  // setWorkedBefore has the last word. The status line is left alone and keeps whatever setStatus
  // last put there.
  workedBefore_->clear();
  emit callEdited(QString());
}

void QsoPanel::setCandidate(const std::optional<QString>& call) {
  candidate_->setVisible(call.has_value());
  candidate_->setText(call.value_or(QString()));
}

void QsoPanel::setWorkedBefore(const QStringList& lines) {
  workedBefore_->setText(lines.isEmpty() ? QString()
                                         : QStringLiteral("Уже работали: ") + lines.join(QStringLiteral("; ")));
}

void QsoPanel::setRecent(const QStringList& lines) {
  recent_->clear();
  recent_->addItems(lines);
}

void QsoPanel::setStatus(const QString& text, bool error) {
  status_->setStyleSheet(error ? QStringLiteral("QLabel { color: #b00000; font-weight: bold; }") : QString());
  status_->setText(text);
}

void QsoPanel::setPreferences(bool qCodesInRussian, bool cutNumbers) {
  // Without the blockers setChecked would fire toggled, and the panel would report loaded
  // preferences as if the operator had switched them. Both are released on return.
  const QSignalBlocker q(qCodesInRussian_);
  const QSignalBlocker c(cutNumbers_);
  qCodesInRussian_->setChecked(qCodesInRussian);
  cutNumbers_->setChecked(cutNumbers);
}

}  // namespace didada
