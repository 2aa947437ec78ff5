#include "ui/main_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

#include "transmit/speed.hpp"
#include "ui/arrow_spin_box.hpp"
#include "ui/caption_fit.hpp"
#include "ui/check_box_style.hpp"
#include "ui/control_table.hpp"
#include "ui/journal_memo.hpp"
#include "ui/station_resources.hpp"
#include "ui/typing_line.hpp"

namespace didada {
namespace {

enum class Kind { Label, Edit, Typing, Button, CheckBox, Spin, Memo, Combo };

enum Look : unsigned {
  kPlain = 0,
  kFit = 1u << 0,  // label sized to its text, top-left kept
  kAlignRight = 1u << 1,
  kAlignCentre = 1u << 2,
  kChecked = 1u << 3,
  kGreyBase = 1u << 4,    // the system scroll-bar grey behind the text
  kClickFocus = 1u << 5,  // takes the focus by click only, never by Tab
  kNavyText = 1u << 6,
};

struct ControlRow {
  Kind kind;
  const char* text;  // UTF-8; the caption or the initial content
  PixelBox box;
  TableFont font;
  int tab;  // position in the Tab sequence (ascending); 0: none of its own
  unsigned look;
  const char* toolTip;
};

constexpr TableFont kTnr8{"Times New Roman", 8, true};
constexpr TableFont kArial12Bold{"Arial", 12, true};

// The window's controls, in their item order (item n is row n - 1).
constexpr ControlRow kControls[MainWindow::kControlCount] = {
    {Kind::Label, "Прием", {10, 10, 50, 15}, kTnr9, 0, kFit, nullptr},
    {Kind::Edit, "", {10, 25, 760, 20}, kArial8, 27, kGreyBase, nullptr},
    {Kind::Label, "Label", {295, 5, 130, 15}, kTnr10, 0, kFit, nullptr},
    {Kind::Label, "GMT", {425, 5, 50, 15}, kTnr10, 0, kFit, nullptr},
    {Kind::Button, "Мой поз", {10, 50, 55, 40}, kTnr10, 7, kPlain, nullptr},
    {Kind::Button, "Общ выз", {70, 50, 55, 40}, kTnr10, 8, kPlain, nullptr},
    {Kind::Button, "F3", {130, 50, 55, 40}, kTnr10, 9, kPlain, nullptr},
    {Kind::Button, "F4", {190, 50, 55, 40}, kTnr10, 10, kPlain, nullptr},
    {Kind::Button, "F5", {270, 50, 55, 40}, kTnr10, 11, kPlain, nullptr},
    {Kind::Button, "F6", {330, 50, 55, 40}, kTnr10, 12, kPlain, nullptr},
    {Kind::Button, "F7", {395, 50, 55, 40}, kTnr10, 13, kPlain, nullptr},
    {Kind::Button, "F8", {455, 50, 55, 40}, kTnr10, 14, kPlain, nullptr},
    {Kind::Button, "F9", {535, 50, 55, 40}, kTnr10, 15, kPlain, nullptr},
    {Kind::Button, "F10", {595, 50, 55, 40}, kTnr10, 16, kPlain, nullptr},
    {Kind::Button, "F11", {655, 50, 55, 40}, kTnr10, 17, kPlain, nullptr},
    {Kind::Button, "F12", {715, 50, 55, 40}, kTnr10, 18, kPlain, nullptr},
    {Kind::Label, "Передача", {10, 90, 65, 15}, kTnr9, 0, kFit, nullptr},
    {Kind::Typing, "", {10, 105, 760, 20}, kArial8, 0, kClickFocus, nullptr},
    {Kind::Label, "Расшифровка:", {235, 130, 85, 20}, kTnr10, 0, kFit | kAlignRight, nullptr},
    {Kind::CheckBox, "Q-код", {325, 130, 55, 15}, kTnr9, 5, kPlain, nullptr},
    {Kind::CheckBox, "РЛ-код", {380, 130, 60, 15}, kTnr9, 6, kPlain, nullptr},
    {Kind::CheckBox, "Автоответ в Q- и РЛ-коде", {505, 130, 160, 15}, kTnr9, 0, kClickFocus, "Дезактивирован"},
    {Kind::Label, "ЖУРНАЛ", {10, 135, 60, 15}, kTnr9, 0, kFit, nullptr},
    {Kind::Memo, "", {10, 150, 760, 315}, kArial8, 26, kGreyBase, nullptr},
    {Kind::Label, "Скорость Зн/мин", {65, 465, 50, 30}, kTnr10, 0, kAlignCentre, nullptr},
    {Kind::Label, "Передача", {120, 470, 60, 15}, kTnr10, 0, kAlignRight, nullptr},
    {Kind::CheckBox, "Авто", {185, 470, 45, 20}, kTnr10, 19, kPlain, nullptr},
    {Kind::Spin, "", {230, 470, 20, 20}, kArial8, 20, kPlain, nullptr},
    {Kind::Label, "Перед", {250, 470, 40, 20}, kTnr10, 0, kFit, nullptr},
    {Kind::Label, "Прием", {300, 470, 50, 15}, kTnr10, 0, kAlignRight, nullptr},
    {Kind::Label, "Прием", {360, 470, 35, 20}, kTnr10, 0, kFit, nullptr},
    {Kind::Label, "Язык", {420, 470, 40, 20}, kTnr10, 0, kFit | kAlignRight, nullptr},
    {Kind::CheckBox, "", {460, 470, 20, 20}, kArial8, 21, kChecked, nullptr},
    {Kind::Label, "RU/EN", {480, 470, 45, 25}, kTnr10, 0, kPlain, nullptr},
    {Kind::Label, "Рабочая частота", {550, 470, 100, 20}, kTnr10, 0, kFit | kAlignRight, nullptr},
    {Kind::Combo, "ComboBox", {650, 470, 70, 21}, kTnr10, 22, kPlain, nullptr},
    {Kind::CheckBox, "Авто", {720, 470, 50, 20}, kTnr10, 23, kPlain, nullptr},
    {Kind::Label, "Сигнал", {10, 480, 50, 15}, kTnr9, 0, kFit, nullptr},
    {Kind::Edit, "Выходной сигнал", {10, 500, 760, 20}, kArial8, 25, kGreyBase, nullptr},
    {Kind::Button, "Открыть ЖУРНАЛ", {10, 525, 125, 30}, kTnr8, 1, kPlain, nullptr},
    {Kind::Button, "Сохранить ЖУРНАЛ", {155, 525, 130, 30}, kTnr8, 2, kPlain, nullptr},
    {Kind::Button, "Удалить записи", {305, 525, 110, 30}, kTnr9, 3, kPlain, nullptr},
    {Kind::Button, "Установки", {465, 525, 95, 30}, kTnr9, 4, kPlain, nullptr},
    {Kind::Button, "ВЫХОД", {675, 525, 100, 30}, kArial12Bold, 53, kNavyText, nullptr},
};

// "Порт" sits in the free gap between "Установки" and "ВЫХОД", in their font, and follows
// "Установки" in the Tab chain.
constexpr ControlRow kPortButtonRow = {Kind::Button, "Порт", {580, 525, 80, 30}, kTnr9, 0, kPlain, nullptr};

// Two lines of what the station sees, in the free strips of the top row, left and right of the
// time labels: the rig's state, and a Greenwich time that is off from the system's UTC (a link
// the operator clicks to take the correction). Not items of the table.
constexpr PixelBox kRigStateBox{65, 7, 225, 16};
constexpr PixelBox kGreenwichAdviceBox{480, 1, 290, 24};
constexpr QRgb kAdviceRed = qRgb(128, 0, 0);

// Item numbers of the controls the station wires.
enum Item : int {
  kReceiveLine = 2,
  kGreenwichLabel = 3,
  kFirstFunctionButton = 5,
  kTypingLine = 18,
  kQCodeBox = 20,
  kAbbreviationBox = 21,
  kAutoAnswerBox = 22,
  kJournalMemo = 24,
  kTxAutoBox = 27,
  kSpeedControl = 28,
  kTxSpeedLabel = 29,
  kRxSpeedLabel = 31,
  kLanguageBox = 33,
  kLanguageLabel = 34,
  kBandCombo = 36,
  kFreqAutoBox = 37,
  kSignalLine = 39,
  kOpenJournalButton = 40,
  kSaveJournalButton = 41,
  kClearJournalButton = 42,
  kSettingsButton = 43,
  kExitButton = 44,
};

struct ScreenPoint {
  int x;
  int y;
};

struct GroupFrameRow {
  ScreenPoint topLeft;
  ScreenPoint bottomRight;  // exclusive, as the corners of a screen rectangle
};

// Screen corners for the window standing at (5, 5) with its normal border and caption.
constexpr GroupFrameRow kGroupFrames[MainWindow::kGroupFrameCount] = {
    {{65, 495}, {410, 525}},   // speed: items 25 to 31
    {{415, 495}, {535, 525}},  // language: items 32 to 34
    {{555, 495}, {780, 525}},  // frequency: items 35 to 37
    {{230, 155}, {460, 176}},  // decoding switches: items 19 to 21
};

// The window's screen position plus its left border and its caption with the top border.
constexpr ScreenPoint kClientOrigin{5 + 4, 5 + 25};
constexpr ScreenPoint kWindowPosition{5, 5};
// The outer 790 × 590 less a 4-pixel border left and right, 25 pixels on top, 4 below.
constexpr int kClientWidth = 790 - 2 * 4;
constexpr int kClientHeight = 590 - 25 - 4;

Qt::Alignment LabelAlignment(unsigned look) {
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (look & kAlignRight) horizontal = Qt::AlignRight;
  if (look & kAlignCentre) horizontal = Qt::AlignHCenter;
  return horizontal | Qt::AlignTop;
}

void SetBase(QWidget* widget, QRgb base) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::Text, Qt::black);
  widget->setPalette(palette);
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent, QStyle* checkBoxStyle) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case Kind::Label: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(LabelAlignment(row.look));
      // A label that keeps its box wraps a longer caption at word breaks.
      label->setWordWrap(!(row.look & kFit));
      return label;
    }
    case Kind::Edit:
      return new QLineEdit(text, parent);
    case Kind::Typing:
      return new TypingLine(parent);
    case Kind::Button:
      return new QPushButton(text, parent);
    case Kind::CheckBox: {
      auto* box = new QCheckBox(text, parent);
      box->setStyle(checkBoxStyle);
      box->setChecked(row.look & kChecked);
      return box;
    }
    case Kind::Spin: {
      auto* spin = new ArrowSpinBox(parent);
      spin->setRange(1, 128);
      spin->setSingleStep(1);
      spin->setValue(25);
      return spin;
    }
    case Kind::Memo:
      return new JournalMemo(parent);
    case Kind::Combo:
      return new QComboBox(parent);
  }
  return nullptr;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromUtf8("Прием и передача кода Морзе"));
  setWindowIcon(StationIcon());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kSilver);
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(MakeFont(kArial8));
  BuildControls();
  ConnectSignals();
  BuildPortButton();
  BuildStatusLines();
  BuildStopAction();
  BuildWpmLabel();
  move(kWindowPosition.x, kWindowPosition.y);
  resize(kClientWidth, kClientHeight);
  // The operator starts by typing: the typing line has the focus when the window opens.
  typingLine()->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  // A child of the window: deleted after the window has destroyed the check boxes using it.
  auto* checkBoxStyle = new CheckBoxStyle;
  checkBoxStyle->setParent(this);
  for (int i = 0; i < kControlCount; ++i) {
    const ControlRow& row = kControls[i];
    QWidget* widget = MakeControl(row, this, checkBoxStyle);
    controls_[static_cast<std::size_t>(i)] = widget;
    if (row.look & kGreyBase) SetBase(widget, kScrollBarGrey);
    if (row.look & kNavyText) {
      QPalette palette = widget->palette();
      palette.setColor(QPalette::ButtonText, kNavy);
      widget->setPalette(palette);
    }
    if (row.toolTip != nullptr) widget->setToolTip(QString::fromUtf8(row.toolTip));
    if (row.look & kClickFocus) widget->setFocusPolicy(Qt::ClickFocus);
  }
  ApplyControlTable(std::span<const ControlRow>(kControls), std::span<QWidget* const>(controls_));
  for (int i = 0; i < kControlCount; ++i) {
    if (kControls[i].kind == Kind::Label && (kControls[i].look & kFit))
      controls_[static_cast<std::size_t>(i)]->adjustSize();
  }
  SetUpBandCombo(bandCombo());
  FitCaptions();
}

void MainWindow::FitCaptions() {
  // Labels sized to their text cannot cut it; every other caption is kept inside its box.
  for (int i = 0; i < kControlCount; ++i) {
    if (kControls[i].kind == Kind::Label && (kControls[i].look & kFit)) continue;
    FitCaption(controls_[static_cast<std::size_t>(i)]);
  }
}

void MainWindow::SetUpBandCombo(QComboBox* combo) {
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setDuplicatesEnabled(true);
  // Neither completion nor a typed text that happens to equal an item may pick a band: only
  // a choice from the list (or stepping through it with the keys or the wheel) does.
  combo->setCompleter(nullptr);
  QObject::disconnect(combo->lineEdit(), SIGNAL(editingFinished()), combo, nullptr);
  combo->addItems(BandListItems());
  combo->setCurrentIndex(-1);
  combo->setEditText(QString::fromUtf8(kControls[kBandCombo - 1].text));
  // Show the text from its start, as a text put into an edit is shown.
  combo->lineEdit()->setCursorPosition(0);

  connect(combo, &QComboBox::activated, this, [this, combo](int index) {
    if (index < 0) return;
    selectedBand_ = combo->itemText(index);
    emit bandPicked(*selectedBand_);
  });
  // Whatever the box shows (the initial caption, a band, the rig's frequency) is kept inside it.
  connect(combo, &QComboBox::currentTextChanged, this, [combo] {
    combo->setFont(MakeFont(kControls[kBandCombo - 1].font));
    FitCaption(combo);
  });
  connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] {
    selectedBand_.reset();
    emit bandCleared();
  });
}

void MainWindow::ConnectSignals() {
  connect(typingLine(), &TypingLine::entered, this, &MainWindow::textEntered);
  for (int n = 1; n <= 12; ++n) {
    connect(functionButton(n), &QPushButton::clicked, this, [this, n] { emit functionButtonClicked(n); });
  }
  connect(receiveLine(), &QLineEdit::textEdited, this, &MainWindow::receiveLineEdited);
  connect(qCodeBox(), &QCheckBox::toggled, this, &MainWindow::qCodeToggled);
  connect(abbreviationBox(), &QCheckBox::toggled, this, &MainWindow::abbreviationsToggled);
  // "Автоответ в Q- и РЛ-коде" can be ticked and does nothing.
  connect(speedControl(), &QSpinBox::valueChanged, this, &MainWindow::speedIndexChanged);
  connect(txAutoBox(), &QCheckBox::clicked, this, &MainWindow::txAutoClicked);
  connect(freqAutoBox(), &QCheckBox::clicked, this, &MainWindow::freqAutoClicked);
  connect(languageBox(), &QCheckBox::clicked, this, &MainWindow::languageClicked);
  connect(openJournalButton(), &QPushButton::clicked, this, &MainWindow::openJournalClicked);
  connect(saveJournalButton(), &QPushButton::clicked, this, &MainWindow::saveJournalClicked);
  connect(clearJournalButton(), &QPushButton::clicked, this, &MainWindow::clearJournalClicked);
  connect(settingsButton(), &QPushButton::clicked, this, &MainWindow::settingsClicked);
  connect(exitButton(), &QPushButton::clicked, this, &MainWindow::exitClicked);
}

void MainWindow::BuildStatusLines() {
  rigStateLabel_ = new QLabel(this);
  rigStateLabel_->setTextFormat(Qt::PlainText);
  rigStateLabel_->setFont(MakeFont(kArial8));
  rigStateLabel_->setGeometry(kRigStateBox.rect());
  rigStateLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  greenwichAdviceLabel_ = new QLabel(this);
  greenwichAdviceLabel_->setTextFormat(Qt::RichText);
  greenwichAdviceLabel_->setFont(MakeFont(kArial8));
  greenwichAdviceLabel_->setGeometry(kGreenwichAdviceBox.rect());
  greenwichAdviceLabel_->setWordWrap(true);
  greenwichAdviceLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  greenwichAdviceLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  greenwichAdviceLabel_->setFocusPolicy(Qt::NoFocus);
  greenwichAdviceLabel_->setToolTip(QStringLiteral("Щелчок ставит эту поправку в поле «ЧасПояс» установок"));
  greenwichAdviceLabel_->hide();
  connect(greenwichAdviceLabel_, &QLabel::linkActivated, this, &MainWindow::greenwichAdviceTaken);
  connect(freqAutoBox(), &QCheckBox::clicked, this, [this](bool checked) {
    // Back from the rig's frequency to the band the journal stamps without "Авто".
    if (!checked && rigFrequencyShown_) {
      rigFrequencyShown_ = false;
      bandCombo()->setEditText(selectedBand_.value_or(QString()));
    }
  });
}

void MainWindow::setRigState(const QString& text) {
  const QFontMetrics metrics(rigStateLabel_->font());
  rigStateLabel_->setText(metrics.elidedText(text, Qt::ElideRight, rigStateLabel_->width()));
  rigStateLabel_->setToolTip(text);
}

void MainWindow::showRigFrequency(const QString& stamp) {
  QComboBox* combo = bandCombo();
  // Never under the operator's typing.
  if (combo->lineEdit()->hasFocus()) return;
  rigFrequencyShown_ = true;
  if (combo->currentText() != stamp) {
    combo->setEditText(stamp);
    combo->lineEdit()->setCursorPosition(0);
  }
}

void MainWindow::setGreenwichAdvice(const QString& text) {
  if (text.isEmpty()) {
    greenwichAdviceLabel_->hide();
    greenwichAdviceLabel_->clear();
    return;
  }
  greenwichAdviceLabel_->setText(QStringLiteral("<a href=\"take\" style=\"color:%1\">%2</a>")
                                     .arg(QColor(kAdviceRed).name(), text.toHtmlEscaped()));
  greenwichAdviceLabel_->show();
}

void MainWindow::BuildPortButton() {
  const ControlRow& row = kPortButtonRow;
  portButton_ = new QPushButton(QString::fromUtf8(row.text), this);
  portButton_->setFont(MakeFont(row.font));
  portButton_->setGeometry(row.box.rect());
  FitCaption(portButton_);
  QWidget::setTabOrder(settingsButton(), portButton_);
  connect(portButton_, &QPushButton::clicked, this, &MainWindow::portDialogRequested);
}

void MainWindow::BuildWpmLabel() {
  wpmLabel_ = new QLabel(this);
  wpmLabel_->setTextFormat(Qt::PlainText);
  wpmLabel_->setFont(MakeFont(kTnr8));
  wpmLabel_->setToolTip(QString::fromUtf8("Скорость передачи в словах в минуту (PARIS)"));
  wpmLabel_->hide();
}

void MainWindow::BuildStopAction() {
  stopAction_ = new QAction(QString::fromUtf8("Стоп"), this);
  stopAction_->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Pause)});
  // Whichever control has the focus: the action belongs to the window, not to a field.
  stopAction_->setShortcutContext(Qt::WindowShortcut);
  stopAction_->setToolTip(QString::fromUtf8("Стоп (Esc): передача прекращается"));
  addAction(stopAction_);
  connect(stopAction_, &QAction::triggered, this, &MainWindow::stopRequested);
}

namespace {

void SetFittedText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

}  // namespace

void MainWindow::setTxSpeed(qint64 charactersPerMinute) {
  QLabel* label = txSpeedLabel();
  SetFittedText(label, QString::number(charactersPerMinute));
  // Just right of the number, on the same line, in the small font.
  SetFittedText(wpmLabel_, QStringLiteral("%1 WPM").arg(std::lround(WordsPerMinute(charactersPerMinute))));
  wpmLabel_->move(label->geometry().right() + 4, label->y() + 2);
  wpmLabel_->show();
}

void MainWindow::setSpeedStepsInWpm(bool on) { static_cast<ArrowSpinBox*>(speedControl())->setWpmSteps(on); }

void MainWindow::setReceivedSpeed(qint64 charactersPerMinute) {
  SetFittedText(rxSpeedLabel(), QString::number(charactersPerMinute));
}

void MainWindow::setLanguage(LanguageMode mode) {
  const bool russian = mode == LanguageMode::Russian;
  if (languageBox()->isChecked() != russian) languageBox()->setChecked(russian);
  typingLine()->setLanguageMode(mode);
  languageLabel()->setText(russian ? QStringLiteral("РУСС") : QStringLiteral("ENGL"));
}

void MainWindow::setGreenwichText(const QString& text) { SetFittedText(greenwichLabel(), text); }

void MainWindow::setReceiveLineText(const QString& text) {
  QLineEdit* edit = receiveLine();
  if (text == edit->text()) return;
  const int caret = edit->cursorPosition();
  const bool typing = edit->hasFocus();
  edit->setText(text);
  if (typing) edit->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
  // Painted now rather than at the next event round, so that the caller's time for this call
  // holds the paint as well as the layout: the station paces the line by it.
  edit->repaint();
}

void MainWindow::setSignalLineText(const QString& text) { signalLine()->setText(text); }

void MainWindow::prependJournalLine(const QString& line) { journalMemo()->prependLine(line); }

void MainWindow::setJournalLines(const QStringList& lines) { journalMemo()->setLines(lines); }

void MainWindow::appendTypingText(const QString& text) {
  QLineEdit* line = typingLine();
  line->setText(line->text() + text);
  line->setCursorPosition(static_cast<int>(line->text().size()));
}

void MainWindow::setKeyCaption(int n, const QString& caption) {
  QPushButton* button = functionButton(n);
  button->setText(caption);
  button->setToolTip(QString());
  // The operator's caption, from the table's font again, narrowed only if it must be.
  button->setFont(MakeFont(kControls[kFirstFunctionButton - 1 + n - 1].font));
  FitCaption(button);
}

void MainWindow::setFrequencyToolTip(const QString& text) {
  freqAutoBox()->setToolTip(text);
  bandCombo()->setToolTip(text);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < kGroupFrameCount; ++i) {
    // drawRect's outline covers one pixel more to the right and below than the rectangle.
    painter.drawRect(groupFrame(i).adjusted(0, 0, -1, -1));
  }
}

QRect MainWindow::groupFrame(int index) {
  const GroupFrameRow& row = kGroupFrames[index];
  return QRect(QPoint(row.topLeft.x - kClientOrigin.x, row.topLeft.y - kClientOrigin.y),
               QPoint(row.bottomRight.x - 1 - kClientOrigin.x, row.bottomRight.y - 1 - kClientOrigin.y));
}

QWidget* MainWindow::control(int item) const { return controls_.at(static_cast<std::size_t>(item - 1)); }

namespace {

// The widget class each kind of row is made as (MakeControl).
template <Kind K>
struct WidgetOf;
template <>
struct WidgetOf<Kind::Label> {
  using type = QLabel;
};
template <>
struct WidgetOf<Kind::Edit> {
  using type = QLineEdit;
};
template <>
struct WidgetOf<Kind::Typing> {
  using type = TypingLine;
};
template <>
struct WidgetOf<Kind::Button> {
  using type = QPushButton;
};
template <>
struct WidgetOf<Kind::CheckBox> {
  using type = QCheckBox;
};
template <>
struct WidgetOf<Kind::Spin> {
  using type = ArrowSpinBox;
};
template <>
struct WidgetOf<Kind::Memo> {
  using type = JournalMemo;
};
template <>
struct WidgetOf<Kind::Combo> {
  using type = QComboBox;
};

// Item I as the class its row's kind makes: the type comes from the table at compile time, so
// a getter that asks for another class does not compile.
template <Item I>
typename WidgetOf<kControls[I - 1].kind>::type* ItemWidget(
    const std::array<QWidget*, MainWindow::kControlCount>& controls) {
  return static_cast<typename WidgetOf<kControls[I - 1].kind>::type*>(controls[I - 1]);
}

constexpr bool AllFunctionKeysAreButtons() {
  for (int n = 0; n < 12; ++n) {
    if (kControls[kFirstFunctionButton - 1 + n].kind != Kind::Button) return false;
  }
  return true;
}
static_assert(AllFunctionKeysAreButtons());

}  // namespace

QLineEdit* MainWindow::receiveLine() const { return ItemWidget<kReceiveLine>(controls_); }
QLabel* MainWindow::greenwichLabel() const { return ItemWidget<kGreenwichLabel>(controls_); }
QPushButton* MainWindow::functionButton(int n) const {
  Q_ASSERT(n >= 1 && n <= 12);
  return static_cast<QPushButton*>(control(kFirstFunctionButton + n - 1));
}
TypingLine* MainWindow::typingLine() const { return ItemWidget<kTypingLine>(controls_); }
QCheckBox* MainWindow::qCodeBox() const { return ItemWidget<kQCodeBox>(controls_); }
QCheckBox* MainWindow::abbreviationBox() const { return ItemWidget<kAbbreviationBox>(controls_); }
QCheckBox* MainWindow::autoAnswerBox() const { return ItemWidget<kAutoAnswerBox>(controls_); }
JournalMemo* MainWindow::journalMemo() const { return ItemWidget<kJournalMemo>(controls_); }
QCheckBox* MainWindow::txAutoBox() const { return ItemWidget<kTxAutoBox>(controls_); }
QSpinBox* MainWindow::speedControl() const { return ItemWidget<kSpeedControl>(controls_); }
QLabel* MainWindow::txSpeedLabel() const { return ItemWidget<kTxSpeedLabel>(controls_); }
QLabel* MainWindow::rxSpeedLabel() const { return ItemWidget<kRxSpeedLabel>(controls_); }
QCheckBox* MainWindow::languageBox() const { return ItemWidget<kLanguageBox>(controls_); }
QLabel* MainWindow::languageLabel() const { return ItemWidget<kLanguageLabel>(controls_); }
QComboBox* MainWindow::bandCombo() const { return ItemWidget<kBandCombo>(controls_); }
QCheckBox* MainWindow::freqAutoBox() const { return ItemWidget<kFreqAutoBox>(controls_); }
QLineEdit* MainWindow::signalLine() const { return ItemWidget<kSignalLine>(controls_); }
QPushButton* MainWindow::openJournalButton() const { return ItemWidget<kOpenJournalButton>(controls_); }
QPushButton* MainWindow::saveJournalButton() const { return ItemWidget<kSaveJournalButton>(controls_); }
QPushButton* MainWindow::clearJournalButton() const { return ItemWidget<kClearJournalButton>(controls_); }
QPushButton* MainWindow::settingsButton() const { return ItemWidget<kSettingsButton>(controls_); }
QPushButton* MainWindow::exitButton() const { return ItemWidget<kExitButton>(controls_); }

}  // namespace didada
