/*
 * Builds the settings window from one constant table and keeps its edits in step with
 * StationSettings. Typing goes from an edit through OnEdited to setFieldText, and the model
 * answers through onFieldChanged, which ShowFieldText turns into the edit's text, so the model's
 * version wins over what was typed. Hiding or closing keeps the object alive, and shown_ records
 * the state from which the next toggle starts. The settings must outlive the window, since its
 * destructor still writes to them.
 */
#include "ui/settings_dialog.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "ui/caption_fit.hpp"
#include "ui/control_table.hpp"
#include "ui/qt_text.hpp"
#include "ui/station_resources.hpp"

namespace didada {
namespace {

// The two clocks are plain labels too; they have kinds of their own so that BuildControls can keep
// pointers to them for setClockTexts.
enum class Kind { Label, LocalClock, GreenwichClock, Edit, HideButton };

// One control of the window: what it is, where it stands and its place in the Tab order.
// BuildControls dereferences field for an Edit row without a check, so every Edit row must name
// one; rows of other kinds leave it empty.
struct DialogRow {
  Kind kind;
  const char* text;  // UTF-8 caption; an edit shows its field's text instead
  PixelBox box;
  TableFont font;
  int tab;  // position in the Tab sequence (ascending); 0: takes no focus
  bool centred;
  std::optional<SettingsField> field;
};

constexpr TableFont kArial10Bold{"Arial", 10, true};
constexpr TableFont kTnr11{"Times New Roman", 11, true};

using F = SettingsField;
constexpr std::nullopt_t kNoField = std::nullopt;

// The dialog's controls in the window's order. The multiplier shares the intermediate
// frequency's number and follows it, as the sort below keeps table order for equal numbers.
constexpr DialogRow kControls[SettingsDialog::kControlCount] = {
    {Kind::Label, "Установка Гринвичского времени", {130, 10, 205, 15}, kArial8, 0, false, kNoField},
    {Kind::LocalClock, "Системное время", {35, 30, 140, 15}, kTnr10, 0, false, kNoField},
    {Kind::Label, "+ (", {175, 30, 20, 15}, kArial10Bold, 0, false, kNoField},
    {Kind::Edit, nullptr, {195, 30, 40, 20}, kArial8, 28, false, F::TimeZone},
    {Kind::Label, " ) =", {235, 30, 25, 15}, kArial10Bold, 0, false, kNoField},
    {Kind::GreenwichClock, "Гринвичское время", {260, 30, 165, 15}, kTnr10, 0, false, kNoField},
    {Kind::Label, "Промежуточная частота +-(МГц)", {5, 60, 245, 20}, kTnr11, 0, false, kNoField},
    {Kind::Edit, nullptr, {250, 60, 95, 22}, kArial8, 29, false, F::IntermediateFrequency},
    {Kind::Label, "Гетеродин множитель", {5, 95, 175, 20}, kTnr11, 0, false, kNoField},
    {Kind::Edit, nullptr, {195, 95, 95, 22}, kArial8, 29, false, F::OscillatorMultiplier},
    {Kind::Label, "Надпись на кнопке", {40, 130, 120, 20}, kTnr9, 0, true, kNoField},
    {Kind::Label, "Хранимый текст", {255, 130, 135, 20}, kTnr9, 0, true, kNoField},
    {Kind::Label, "F1   Мой позывной", {10, 150, 150, 20}, kTnr11, 0, false, kNoField},
    {Kind::Edit, nullptr, {165, 150, 335, 22}, kArial8, 30, false, F::CallSign},
    {Kind::Label, "F2    Общий вызов", {10, 180, 135, 20}, kTnr11, 0, false, kNoField},
    {Kind::Edit, nullptr, {165, 180, 335, 22}, kArial8, 31, false, F::GeneralCall},
    {Kind::Label, "F3", {10, 210, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 210, 115, 22}, kArial8, 32, false, F::KeyCaption3},
    {Kind::Edit, nullptr, {165, 210, 335, 22}, kArial8, 33, false, F::KeyText3},
    {Kind::Label, "F4", {10, 240, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 240, 115, 22}, kArial8, 34, false, F::KeyCaption4},
    {Kind::Edit, nullptr, {165, 240, 335, 22}, kArial8, 35, false, F::KeyText4},
    {Kind::Label, "F5", {10, 270, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 270, 115, 22}, kArial8, 36, false, F::KeyCaption5},
    {Kind::Edit, nullptr, {165, 270, 335, 22}, kArial8, 37, false, F::KeyText5},
    {Kind::Label, "F6", {10, 305, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 300, 115, 22}, kArial8, 38, false, F::KeyCaption6},
    {Kind::Edit, nullptr, {165, 300, 335, 22}, kArial8, 39, false, F::KeyText6},
    {Kind::Label, "F7", {10, 330, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 330, 115, 22}, kArial8, 40, false, F::KeyCaption7},
    {Kind::Edit, nullptr, {165, 330, 335, 22}, kArial8, 41, false, F::KeyText7},
    {Kind::Label, "F8", {10, 360, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 360, 115, 22}, kArial8, 42, false, F::KeyCaption8},
    {Kind::Edit, nullptr, {165, 360, 335, 22}, kArial8, 43, false, F::KeyText8},
    {Kind::Label, "F9", {10, 395, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 390, 115, 22}, kArial8, 44, false, F::KeyCaption9},
    {Kind::Edit, nullptr, {165, 390, 335, 22}, kArial8, 45, false, F::KeyText9},
    {Kind::Label, "F10", {10, 420, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 415, 115, 22}, kArial8, 46, false, F::KeyCaption10},
    {Kind::Edit, nullptr, {165, 420, 335, 22}, kArial8, 47, false, F::KeyText10},
    {Kind::Label, "F11", {10, 450, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 450, 115, 22}, kArial8, 48, false, F::KeyCaption11},
    {Kind::Edit, nullptr, {165, 450, 335, 22}, kArial8, 49, false, F::KeyText11},
    {Kind::Label, "F12", {10, 480, 25, 15}, kTnr10, 0, false, kNoField},
    {Kind::Edit, nullptr, {45, 480, 115, 22}, kArial8, 50, false, F::KeyCaption12},
    {Kind::Edit, nullptr, {165, 480, 335, 22}, kArial8, 51, false, F::KeyText12},
    {Kind::HideButton, "Скрыть", {380, 515, 110, 30}, kArial10Bold, 52, false, kNoField},
};

constexpr PixelBox kWindowFrame{150, 5, 516, 578};
// The same border rule as the main window: 4 pixels on each side, 25 on top with the caption.
constexpr int kClientWidth = kWindowFrame.width - 2 * 4;
// 516 by 578 outside gives 508 by 549 inside, the size handed to resize, which does not count the
// frame.
constexpr int kClientHeight = kWindowFrame.height - 25 - 4;

// The enumerator's value is the slot in edits_, both for storing in BuildControls and for looking
// up in fieldEdit.
std::size_t IndexOf(SettingsField field) { return static_cast<std::size_t>(field); }

}  // namespace

SettingsDialog::SettingsDialog(StationSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings) {
  setWindowTitle(QString::fromUtf8("Начальные установки"));
  setWindowIcon(StationIcon());
  // Only the main window ends the program; closing this one merely hides it.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(MakeFont(kArial8));
  BuildControls();
  move(kWindowFrame.left, kWindowFrame.top);
  resize(kClientWidth, kClientHeight);

  // Set last, when the edits that ShowFieldText looks up exist. There is one callback slot, so
  // this replaces any listener set before.
  settings_.onFieldChanged = [this](SettingsField field, const std::string& text) { ShowFieldText(field, text); };
}

// The callback captures this; left in place, a later change of a field would call into a destroyed
// window.
SettingsDialog::~SettingsDialog() { settings_.onFieldChanged = nullptr; }

void SettingsDialog::BuildControls() {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const DialogRow& row = kControls[i];
    const QString text = row.text != nullptr ? QString::fromUtf8(row.text) : QString();
    QWidget* widget = nullptr;
    switch (row.kind) {
      case Kind::Label:
      case Kind::LocalClock:
      case Kind::GreenwichClock: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment((row.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        if (row.kind == Kind::LocalClock) localClock_ = label;
        if (row.kind == Kind::GreenwichClock) greenwichClock_ = label;
        widget = label;
        break;
      }
      case Kind::Edit: {
        const SettingsField field = *row.field;
        auto* edit = new QLineEdit(FromCp1251(settings_.fieldText(field)), this);
        edit->setCursorPosition(0);
        edits_[IndexOf(field)] = edit;
        // textEdited rather than textChanged: the setText in ShowFieldText would otherwise come
        // back here as if it had been typed.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& typed) { OnEdited(field, typed); });
        widget = edit;
        break;
      }
      case Kind::HideButton:
        hideButton_ = new QPushButton(text, this);
        // Goes through toggleVisible rather than hide, so that shown_ changes along with the
        // window.
        connect(hideButton_, &QPushButton::clicked, this, &SettingsDialog::toggleVisible);
        widget = hideButton_;
        break;
    }
    // The widget keeps its row's index, since the two arrays are handed to ApplyControlTable side
    // by side.
    controls_[i] = widget;
  }
  ApplyControlTable(std::span<const DialogRow>(kControls), std::span<QWidget* const>(controls_));
  // Labels size themselves to their text; the table's widths are where they start.
  for (QWidget* widget : controls_) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->adjustSize();
    } else {
      FitCaption(widget);
    }
  }
}

QLineEdit* SettingsDialog::fieldEdit(SettingsField field) const { return edits_.at(IndexOf(field)); }

// Hands the typed text to the model, then repairs the caret or the selection according to the
// verdict. The callback runs inside setFieldText, so the caret has to be read before that call and
// the length after it.
void SettingsDialog::OnEdited(SettingsField field, const QString& typed) {
  QLineEdit* edit = fieldEdit(field);
  const int caret = edit->cursorPosition();
  // The model's onFieldChanged puts its resulting text into the edit where it differs,
  // which leaves the caret at the end; it is put back where the operator expects it.
  const FieldEditResult result = settings_.setFieldText(field, ToCp1251(typed));
  const int length = static_cast<int>(edit->text().size());
  switch (result) {
    case FieldEditResult::Accepted:
      // Characters Windows-1251 cannot hold were left out: the caret stays after what was typed.
      if (edit->text() != typed) {
        // With 日 typed between A and B, typed has 3 characters, the caret is at 2 and the model
        // keeps 2 characters: 2 - (3 - 2) = 1, just after A.
        edit->setCursorPosition(std::clamp(caret - (static_cast<int>(typed.size()) - length), 0, length));
      }
      break;
    // If x is refused at the end of 12, the caret was at 3 and the text is back to length 2, so
    // the caret lands on 2. The clamp covers a caret at 0 and a text that came back shorter.
    case FieldEditResult::Reverted:
      // One position before where it was: where the refused character was typed.
      edit->setCursorPosition(std::clamp(caret - 1, 0, length));
      break;
    case FieldEditResult::Zeroed:
      // With everything selected, the next character typed replaces the whole text.
      edit->selectAll();
      break;
  }
}

void SettingsDialog::ShowFieldText(SettingsField field, const std::string& text) {
  QLineEdit* edit = fieldEdit(field);
  const QString shown = FromCp1251(text);
  // When the typed text was accepted as it stands, the edit already holds it; returning here
  // leaves the caret and the selection alone.
  if (edit->text() == shown) return;
  edit->setText(shown);
  // A text put in from outside is shown from its start; an edit in progress puts the caret
  // back itself (OnEdited).
  edit->setCursorPosition(0);
}

void SettingsDialog::toggleVisible() {
  // Follows shown_, not what is seen on the screen: a window that is open but covered by others is
  // hidden by this call, and the next one brings it to the front.
  shown_ = !shown_;
  if (shown_) {
    show();
    raise();
    activateWindow();
  } else {
    hide();
  }
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
  // Without this, closing by the title bar would leave shown_ true, and the next toggle would
  // merely hide a hidden window, so that opening it took two presses.
  shown_ = false;
  event->accept();
}

void SettingsDialog::setClockTexts(const QString& greenwich, const QString& local) {
  greenwichClock_->setText(greenwich);
  // The labels stand in no layout that would size them, so each new text needs its own adjustSize,
  // or a longer one would be cut off.
  greenwichClock_->adjustSize();
  localClock_->setText(local);
  localClock_->adjustSize();
}

QString SettingsDialog::greenwichText() const { return greenwichClock_->text(); }

}  // namespace didada
