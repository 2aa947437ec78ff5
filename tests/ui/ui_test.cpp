/*
 * Holds the main window, the settings dialog, the journal memo and the typing line to fixed tables
 * of geometry, fonts, texts and Tab order, and then drives them with synthetic keys and clicks.
 * For the two windows, a data slot lists the controls in item order and also records their Tab
 * numbers in a member map, which the matching test slot reads to judge a control against its
 * neighbours. The tests build fresh widgets, so only those maps carry over between slots. Signals
 * are counted with spies created before the action that should raise them.
 */
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>

#include "settings/station_settings.hpp"
#include "support/cp1251_literals.hpp"
#include "transmit/speed.hpp"
#include "ui/journal_memo.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/settings_dialog.hpp"
#include "ui/station_resources.hpp"
#include "ui/typing_line.hpp"

using didada::JournalMemo;
using didada::MainWindow;
using didada::SettingsDialog;
using didada::SettingsField;
using didada::StationSettings;
using didada::TypingLine;
using didada::testing::W;

// The data tables carry these types as columns, and addColumn and QFETCH find a column's type
// through Qt's metatype system. The macro has to stand outside any namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(didada::LanguageMode)
Q_DECLARE_METATYPE(didada::SettingsField)

namespace {

// The literals are UTF-8 bytes, so the Cyrillic table texts are decoded here before they are
// compared with what a widget shows.
QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

// A face as the tables name it, with its size in points. Widgets carry pixel sizes, so CheckFont
// converts before comparing.
struct Font {
  const char* family;
  int points;
  bool bold;
};
// The tables refer to these faces by index, through an array local to each test, and the two
// arrays are ordered differently: index 1 is Times New Roman 8 in the main window and Arial 10
// bold in the dialog.
constexpr Font kArial8{"Arial", 8, false};
constexpr Font kArial10b{"Arial", 10, true};
constexpr Font kArial12b{"Arial", 12, true};
constexpr Font kTnr8{"Times New Roman", 8, true};
constexpr Font kTnr9{"Times New Roman", 9, true};
constexpr Font kTnr10{"Times New Roman", 10, true};
constexpr Font kTnr11{"Times New Roman", 11, true};

// The text a table row expects, whatever the widget's class; the casts also accept subclasses, so
// the typing line is read as a QLineEdit and the memo as a QPlainTextEdit. A spin box answers with
// an empty text, as its number is checked by StateOf. A class not handled here gives a marker that
// matches no row, so the comparison fails instead of passing on an empty text.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  if (qobject_cast<QSpinBox*>(widget) != nullptr) return {};
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
  return U8("<unknown kind>");
}

// The second half of a control's content, spelled as in the table: "checked", "25", or "index -1"
// for a combo box with nothing picked. Other widgets give a null string, which compares equal to
// the empty text in their rows.
QString StateOf(QWidget* widget) {
  if (auto* box = qobject_cast<QCheckBox*>(widget)) return box->isChecked() ? U8("checked") : U8("unchecked");
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) return QString::number(spin->value());
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return U8("index ") + QString::number(combo->currentIndex());
  return {};
}

// The Tab sequence as the focus chain holds it, from `first` round to `first`, keeping the
// controls that Tab stops at.
std::vector<QWidget*> TabWalk(QWidget* first, const std::vector<QWidget*>& controls) {
  // The focus chain also holds widgets outside the table, such as the inner edit of a combo box or
  // the added port button. They are stepped over, so only listed controls enter the result.
  std::vector<QWidget*> walk;
  QWidget* widget = first;
  // The bound ends the walk even if the chain does not lead back to `first`; the size check in
  // CheckTabPlace then exposes the wrong result.
  for (int guard = 0; guard < 10000; ++guard) {
    const bool listed = std::find(controls.begin(), controls.end(), widget) != controls.end();
    // The test is for the TabFocus bit: Qt::StrongFocus contains it, while Qt::ClickFocus does
    // not, so a control reached by click alone is left out.
    if (listed && (widget->focusPolicy() & Qt::TabFocus)) walk.push_back(widget);
    widget = widget->nextInFocusChain();
    if (widget == first) break;
  }
  return walk;
}

// Where a control stands in the Tab walk, checked against the numbers of its neighbours.
void CheckTabPlace(QWidget* widget, double tab, const std::vector<QWidget*>& walk,
                   const std::map<QWidget*, double>& tabOf, std::size_t tabStops) {
  // Only the order counts, not the numbers themselves, which have gaps: the main table goes from
  // 23 to 25 and from 27 to 53. Each row compares its control with the neighbours on both sides,
  // so the rows together prove the whole sequence ascending. A failed check returns from this
  // helper only, and the calling test goes on with its next statement.
  QCOMPARE(walk.size(), tabStops);
  const auto place = std::find(walk.begin(), walk.end(), widget);
  // Tab number 0 means outside the sequence. Both the walk and the focus policy must agree with
  // it.
  if (tab == 0) {
    QVERIFY2(place == walk.end(), "a control without a Tab number is in the Tab sequence");
    QVERIFY(!(widget->focusPolicy() & Qt::TabFocus));
    return;
  }
  QVERIFY2(place != walk.end(), "missing from the Tab sequence");
  // The first stop has no predecessor and the last no successor, so each comparison is guarded by
  // its own end of the walk.
  if (place != walk.begin()) QVERIFY(tabOf.at(*(place - 1)) < tab);
  if (place + 1 != walk.end()) QVERIFY(tabOf.at(*(place + 1)) > tab);
}

// The table's face at the pixels of its points on a 96-dpi screen, or, for a caption that would
// not fit, a narrower metric-compatible face, no larger.
void CheckFont(QWidget* widget, const Font& font) {
  const QFont shown = widget->font();
  // Points times 96/72, rounded to the nearest pixel by adding half of 72 before the division: 8
  // points give (768 + 36) / 72 = 11, 10 points give 13 and 12 points give 16.
  const int pixels = (font.points * 96 + 36) / 72;
  QCOMPARE(shown.bold(), font.bold);
  // value(0) yields an empty string for an empty family list, so a font without a family falls
  // through and fails on the list of narrower faces, instead of reading out of range.
  if (shown.families().value(0) == QString::fromLatin1(font.family)) {
    QCOMPARE(shown.pixelSize(), pixels);
    return;
  }
  const QStringList narrower{QStringLiteral("Carlito"), QStringLiteral("Liberation Sans Narrow")};
  QVERIFY2(narrower.contains(shown.families().value(0)), qPrintable(shown.families().join(',')));
  // A narrower face may be smaller than the table's size, to let the caption in, but not larger.
  QVERIFY(shown.pixelSize() <= pixels);
}

// Every caption of `window` inside the room its control draws it in: a cut caption or one
// sticking out of its frame fails, naming the control.
void CheckCaptionsFit(QWidget* window) {
  // Shown first, so that styles and sizes are settled before they are measured. The caller can
  // change captions and call this again on the same window.
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // Hidden widgets take no part: a label that is filled and shown later, such as the WPM one,
    // has no caption to cut yet.
    if (!widget->isVisibleTo(window)) continue;
    const QFontMetrics metrics(widget->font());
    QString text;
    int room = 0;
    bool fits = true;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      text = button->text();
      // The style reports the area left for the text inside the button's frame, so the room is
      // narrower than the widget and follows the style in use.
      room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
      fits = metrics.horizontalAdvance(text) <= room;
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(box);
      text = box->text();
      // For a check box this area excludes the indicator square and the gap beside it; only the
      // rest is open to the caption.
      room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
      fits = metrics.horizontalAdvance(text) <= room;
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      text = combo->currentText();
      room = combo->lineEdit()->width() - 4;  // the edit's own text margins
      fits = metrics.horizontalAdvance(text) <= room;
    } else if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->textFormat() == Qt::PlainText) {
      text = label->text();
      const QRect contents = label->contentsRect();
      room = contents.width();
      // The text is laid out in the label's real width but in a height of 10,000, so the height
      // needed comes out uncut and can be compared with what the label has.
      const QRect needed = metrics.boundingRect(QRect(0, 0, room, 10'000),
                                                label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine, text);
      fits = needed.width() <= room && needed.height() <= contents.height();
      // Wrapping breaks lines between words and leaves a long word whole, so each word is also
      // measured alone against the room.
      for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        fits = fits && metrics.horizontalAdvance(word) <= room;
      }
    } else {
      // Edits, memos, spin boxes and labels that are not plain text hold no fixed caption to
      // measure.
      continue;
    }
    QVERIFY2(fits, qPrintable(QStringLiteral("«%1» is wider than its %2 px (%3 %4 px)")
                                  .arg(text)
                                  .arg(room)
                                  .arg(widget->font().families().value(0))
                                  .arg(widget->font().pixelSize())));
  }
}

// Sends one key press straight to the widget. Unlike QTest::keyClick it can carry a native scan
// code and a text that does not match the key, as Caps Lock or a foreign layout produces.
// sendEvent returns after the widget has handled the event, so the result can be checked at once.
void Type(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          quint32 nativeScanCode = 0) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, nativeScanCode, 0, 0, text);
  QApplication::sendEvent(widget, &press);
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Qt Test calls both on one object, and the data slot runs in full before the first row, so
// the member maps are complete even when a single row is selected.
class UiTest : public QObject {
  Q_OBJECT

 private slots:
  void mainWindowControls_data();
  void mainWindowControls();
  void mainWindowLook();
  void everyCaptionFitsItsBox();
  void resizeMovesNothing();
  void portButtonFillsTheGapAndFollowsSettings();
  void groupFramesEncloseTheirGroups_data();
  void groupFramesEncloseTheirGroups();
  void speedControlIsAnUpDownControl();
  void bandComboKeepsOnlyAPickedBand();
  void mainWindowShowsWhatTheStationSets();
  void escapeStopsFromEveryControl();
  void wordsPerMinuteBesideTheSpeedAndWpmSteps();

  void journalMemoPrependsNewestFirst();
  void journalMemoKeepsALoneLineFeedInItsLine();
  void journalMemoSetAndClear();
  void journalMemoIsReadOnly();

  void typingLineEnterTakesTheLine();
  void typingLineFollowsLanguageMode_data();
  void typingLineFollowsLanguageMode();

  void settingsDialogControls_data();
  void settingsDialogControls();
  void settingsDialogWindow();
  void settingsDialogVisibilityFlag();
  void fieldTyping_data();
  void fieldTyping();
  void fieldsFollowTheModel();
  void clockTexts();

  void textConversion();
  void resources();

 private:
  // Item number to Tab number, with 0 for a control outside the sequence. The values are double
  // because the dialog's table has 29.5, a control placed between 29 and 30.
  std::map<int, double> mainTabs_;
  std::map<int, double> dialogTabs_;
};

// ---------------------------------------------------------------------------- main window

void UiTest::mainWindowControls_data() {
  // A row's position is its identity: row index 0 is checked against control(1), index 17 against
  // control(18). Inserting or moving a row shifts the ones after it onto other controls.
  QTest::addColumn<int>("item");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("box");
  // With `fit` set, the box gives only the top-left corner and the label takes the size of its own
  // text; otherwise all four numbers must match.
  QTest::addColumn<bool>("fit");
  QTest::addColumn<int>("font");  // index into the fonts below
  QTest::addColumn<int>("tab");
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("toolTip");

  struct Row {
    const char* kind;
    const char* text;
    QRect box;
    bool fit;
    int font;  // 0 Arial 8, 1 TNR 8, 2 TNR 9, 3 TNR 10, 4 Arial 12 bold
    int tab;
    const char* state;
    const char* toolTip;
  };
  const Row rows[] = {
      {"QLabel", "Прием", {10, 10, 50, 15}, true, 2, 0, "", ""},
      {"QLineEdit", "", {10, 25, 760, 20}, false, 0, 27, "", ""},
      {"QLabel", "Label", {295, 5, 130, 15}, true, 3, 0, "", ""},
      {"QLabel", "GMT", {425, 5, 50, 15}, true, 3, 0, "", ""},
      {"QPushButton", "Мой поз", {10, 50, 55, 40}, false, 3, 7, "", ""},
      {"QPushButton", "Общ выз", {70, 50, 55, 40}, false, 3, 8, "", ""},
      {"QPushButton", "F3", {130, 50, 55, 40}, false, 3, 9, "", ""},
      {"QPushButton", "F4", {190, 50, 55, 40}, false, 3, 10, "", ""},
      {"QPushButton", "F5", {270, 50, 55, 40}, false, 3, 11, "", ""},
      {"QPushButton", "F6", {330, 50, 55, 40}, false, 3, 12, "", ""},
      {"QPushButton", "F7", {395, 50, 55, 40}, false, 3, 13, "", ""},
      {"QPushButton", "F8", {455, 50, 55, 40}, false, 3, 14, "", ""},
      {"QPushButton", "F9", {535, 50, 55, 40}, false, 3, 15, "", ""},
      {"QPushButton", "F10", {595, 50, 55, 40}, false, 3, 16, "", ""},
      {"QPushButton", "F11", {655, 50, 55, 40}, false, 3, 17, "", ""},
      {"QPushButton", "F12", {715, 50, 55, 40}, false, 3, 18, "", ""},
      {"QLabel", "Передача", {10, 90, 65, 15}, true, 2, 0, "", ""},
      {"didada::TypingLine", "", {10, 105, 760, 20}, false, 0, 0, "", ""},
      {"QLabel", "Расшифровка:", {235, 130, 85, 20}, true, 3, 0, "", ""},
      {"QCheckBox", "Q-код", {325, 130, 55, 15}, false, 2, 5, "unchecked", ""},
      {"QCheckBox", "РЛ-код", {380, 130, 60, 15}, false, 2, 6, "unchecked", ""},
      {"QCheckBox", "Автоответ в Q- и РЛ-коде", {505, 130, 160, 15}, false, 2, 0, "unchecked", "Дезактивирован"},
      {"QLabel", "ЖУРНАЛ", {10, 135, 60, 15}, true, 2, 0, "", ""},
      {"didada::JournalMemo", "", {10, 150, 760, 315}, false, 0, 26, "", ""},
      {"QLabel", "Скорость Зн/мин", {65, 465, 50, 30}, false, 3, 0, "", ""},
      {"QLabel", "Передача", {120, 470, 60, 15}, false, 3, 0, "", ""},
      {"QCheckBox", "Авто", {185, 470, 45, 20}, false, 3, 19, "unchecked", ""},
      {"QSpinBox", "", {230, 470, 20, 20}, false, 0, 20, "25", ""},
      {"QLabel", "Перед", {250, 470, 40, 20}, true, 3, 0, "", ""},
      {"QLabel", "Прием", {300, 470, 50, 15}, false, 3, 0, "", ""},
      {"QLabel", "Прием", {360, 470, 35, 20}, true, 3, 0, "", ""},
      {"QLabel", "Язык", {420, 470, 40, 20}, true, 3, 0, "", ""},
      {"QCheckBox", "", {460, 470, 20, 20}, false, 0, 21, "checked", ""},
      {"QLabel", "RU/EN", {480, 470, 45, 25}, false, 3, 0, "", ""},
      {"QLabel", "Рабочая частота", {550, 470, 100, 20}, true, 3, 0, "", ""},
      {"QComboBox", "ComboBox", {650, 470, 70, 21}, false, 3, 22, "index -1", ""},
      {"QCheckBox", "Авто", {720, 470, 50, 20}, false, 3, 23, "unchecked", ""},
      {"QLabel", "Сигнал", {10, 480, 50, 15}, true, 2, 0, "", ""},
      {"QLineEdit", "Выходной сигнал", {10, 500, 760, 20}, false, 0, 25, "", ""},
      {"QPushButton", "Открыть ЖУРНАЛ", {10, 525, 125, 30}, false, 1, 1, "", ""},
      {"QPushButton", "Сохранить ЖУРНАЛ", {155, 525, 130, 30}, false, 1, 2, "", ""},
      {"QPushButton", "Удалить записи", {305, 525, 110, 30}, false, 2, 3, "", ""},
      {"QPushButton", "Установки", {465, 525, 95, 30}, false, 2, 4, "", ""},
      {"QPushButton", "ВЫХОД", {675, 525, 100, 30}, false, 4, 53, "", ""},
  };
  // A row too many or too few would otherwise read past the table or leave controls unchecked;
  // here it stops the build.
  static_assert(std::size(rows) == MainWindow::kControlCount);
  for (int i = 0; i < MainWindow::kControlCount; ++i) {
    const Row& row = rows[i];
    const int item = i + 1;
    // Stored while the table is built, because a single row has to know the Tab numbers of all the
    // other controls.
    mainTabs_[item] = row.tab;
    // The item number opens the row name, which keeps names distinct where captions repeat
    // ("Прием", "Авто") or are empty.
    QTest::addRow("%02d %s", item, row.text) << item << U8(row.kind) << U8(row.text) << row.box << row.fit << row.font
                                             << row.tab << U8(row.state) << U8(row.toolTip);
  }
}

// Checks one control per row, in a new window, so no row sees what another did to the focus or the
// contents.
void UiTest::mainWindowControls() {
  QFETCH(int, item);
  QFETCH(QString, kind);
  QFETCH(QString, text);
  QFETCH(QRect, box);
  QFETCH(bool, fit);
  QFETCH(int, font);
  QFETCH(int, tab);
  QFETCH(QString, state);
  QFETCH(QString, toolTip);

  MainWindow window;
  QWidget* widget = window.control(item);
  QVERIFY(widget != nullptr);
  // The class name in the table includes its namespace, as Qt's meta-object reports it. inherits()
  // also accepts a subclass.
  QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());
  // The control has to be a direct child, since pos() and geometry() are relative to the parent
  // and the boxes are in window coordinates.
  QCOMPARE(widget->parentWidget(), &window);
  QCOMPARE(TextOf(widget), text);
  // Text widths depend on the fonts installed, so a self-sizing label is compared with its own
  // size hint instead of fixed pixels.
  if (fit) {
    QCOMPARE(widget->pos(), box.topLeft());
    QCOMPARE(widget->size(), widget->sizeHint());
  } else {
    QCOMPARE(widget->geometry(), box);
  }
  // The order has to match the numbering given at the `font` member of the table's Row.
  const Font fonts[] = {kArial8, kTnr8, kTnr9, kTnr10, kArial12b};
  CheckFont(widget, fonts[font]);
  QCOMPARE(StateOf(widget), state);
  QCOMPARE(widget->toolTip(), toolTip);

  std::vector<QWidget*> controls;
  std::map<QWidget*, double> tabOf;
  std::size_t tabStops = 0;
  for (int i = 1; i <= MainWindow::kControlCount; ++i) {
    controls.push_back(window.control(i));
    tabOf[window.control(i)] = mainTabs_.at(i);
    if (mainTabs_.at(i) > 0) ++tabStops;
  }
  // The walk starts at the control with Tab number 1, so the numbers rise from front to back.
  // Started elsewhere, it would pass from 53 to 1 in the middle, and the neighbour check would
  // fail there.
  CheckTabPlace(widget, tab, TabWalk(window.openJournalButton(), controls), tabOf, tabStops);
  // The typing line and the tooltip box take the focus by click; labels never.
  if (item == 18 || item == 22) QCOMPARE(widget->focusPolicy(), Qt::ClickFocus);
  if (kind == U8("QLabel")) QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
}

// Measures the window twice, since captions set later have to be fitted again: first with its own
// texts, then with ones an operator or the rig supplies.
void UiTest::everyCaptionFitsItsBox() {
  MainWindow window;
  CheckCaptionsFit(&window);
  // An operator's long caption and the rig's frequency are kept inside too.
  window.setKeyCaption(3, U8("Длинная подпись"));
  window.setKeyCaption(4, U8("Мой QTH"));
  window.showRigFrequency(QStringLiteral("14.025125"));
  CheckCaptionsFit(&window);
  // U+2026 is the ellipsis. Key 3 shows both effects of a long caption, the cut text and the full
  // one in the tooltip; key 4 shows that a caption that fits is left alone and gets no tooltip.
  QVERIFY(window.functionButton(3)->text().endsWith(QChar(0x2026)));     // too long: shortened …
  QCOMPARE(window.functionButton(3)->toolTip(), U8("Длинная подпись"));  // … and whole here
  QCOMPARE(window.functionButton(4)->text(), U8("Мой QTH"));
  QCOMPARE(window.functionButton(4)->toolTip(), QString());
  // The settings object comes first so that it outlives the dialog, which works on it directly.
  StationSettings settings;
  SettingsDialog dialog(settings);
  CheckCaptionsFit(&dialog);
}

void UiTest::mainWindowLook() {
  MainWindow window;
  QCOMPARE(window.windowTitle(), U8("Прием и передача кода Морзе"));
  QVERIFY(window.isWindow());
  // The window is not shown in this test, so position and size are the ones it was constructed
  // with, before a window manager could alter them.
  QCOMPARE(window.pos(), QPoint(5, 5));
  QCOMPARE(window.size(), QSize(782, 561));
  QVERIFY(window.minimumSize() != window.maximumSize());  // resizable
  QVERIFY(!window.windowIcon().isNull());
  CheckFont(&window, kArial8);
  QCOMPARE(window.palette().color(QPalette::Window), QColor(192, 192, 192));

  const QColor grey(200, 200, 200);
  QCOMPARE(window.receiveLine()->palette().color(QPalette::Base), grey);
  QCOMPARE(window.journalMemo()->palette().color(QPalette::Base), grey);
  QCOMPARE(window.signalLine()->palette().color(QPalette::Base), grey);
  // The typing line keeps the application's own background and so stands out from the three grey
  // fields, though it is editable just as the receive and signal lines are.
  QCOMPARE(window.typingLine()->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  QCOMPARE(window.exitButton()->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
  for (QLineEdit* edit :
       std::initializer_list<QLineEdit*>{window.receiveLine(), window.typingLine(), window.signalLine()}) {
    QVERIFY(edit->hasFrame());
    QVERIFY(!edit->isReadOnly());
  }
  QVERIFY(window.bandCombo()->isEditable());
  QCOMPARE(window.journalMemo()->frameShadow(), QFrame::Sunken);

  // Accessors name the controls of their items.
  QCOMPARE(window.greenwichLabel(), window.control(3));
  // Keys F1 to F12 are items 5 to 16, hence the offset of 4: functionButton(1) is control(5) and
  // functionButton(12) is control(16).
  for (int n = 1; n <= 12; ++n) QCOMPARE(window.functionButton(n), window.control(4 + n));
  QCOMPARE(window.txSpeedLabel(), window.control(29));
  QCOMPARE(window.rxSpeedLabel(), window.control(31));
  QCOMPARE(window.languageLabel(), window.control(34));
  QCOMPARE(window.autoAnswerBox(), window.control(22));
  QCOMPARE(window.txAutoBox(), window.control(27));
  QCOMPARE(window.freqAutoBox(), window.control(37));
  QCOMPARE(window.languageBox(), window.control(33));
  QCOMPARE(window.settingsButton()->text(), U8("Установки"));
  QCOMPARE(window.clearJournalButton()->text(), U8("Удалить записи"));
  QCOMPARE(window.saveJournalButton()->text(), U8("Сохранить ЖУРНАЛ"));
  QCOMPARE(window.qCodeBox()->text(), U8("Q-код"));
  QCOMPARE(window.abbreviationBox()->text(), U8("РЛ-код"));
}

// Goes below the normal size, above it and back. A layout manager or an anchored control would
// show up as a changed rectangle at one of the three sizes.
void UiTest::resizeMovesNothing() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  std::vector<QRect> before;
  for (int i = 1; i <= MainWindow::kControlCount; ++i) before.push_back(window.control(i)->geometry());
  for (const QSize size : {QSize(300, 200), QSize(1400, 1000), QSize(782, 561)}) {
    window.resize(size);
    // Delivers the pending resize and layout events first, so the comparison sees their effect.
    QApplication::processEvents();
    for (int i = 1; i <= MainWindow::kControlCount; ++i) {
      QCOMPARE(window.control(i)->geometry(), before[static_cast<std::size_t>(i - 1)]);
    }
  }
}

void UiTest::portButtonFillsTheGapAndFollowsSettings() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QPushButton* port = window.portButton();
  QCOMPARE(port->text(), U8("Порт"));
  // "Установки" ends at x = 560 and "ВЫХОД" starts at 675. The button covers 580 up to 660, which
  // leaves 20 pixels on the left and 15 on the right.
  QCOMPARE(port->geometry(), QRect(580, 525, 80, 30));
  CheckFont(port, kTnr9);
  QCOMPARE(port->font(), window.settingsButton()->font());
  // Added, nothing moved: it overlaps none of the window's own controls.
  for (int i = 1; i <= MainWindow::kControlCount; ++i) {
    // The button is not part of the numbered controls, so the table tests do not see it, and its
    // place is checked here against each of them.
    QVERIFY2(!window.control(i)->geometry().intersects(port->geometry()), qPrintable(QString::number(i)));
  }

  // Tab goes from "Установки" to "Порт", and from there where it went before.
  QWidget* afterPort = port->nextInFocusChain();
  while (!(afterPort->focusPolicy() & Qt::TabFocus)) afterPort = afterPort->nextInFocusChain();
  // "Установки" has Tab number 4 and the Q-code box 5, so the button sits between them without
  // changing the table's numbers. The loop above skips chain members that Tab does not stop at.
  QCOMPARE(afterPort, window.qCodeBox());
  window.settingsButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window.settingsButton(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), port);

  QSignalSpy requested(&window, &MainWindow::portDialogRequested);
  QTest::mouseClick(port, Qt::LeftButton);
  QCOMPARE(requested.count(), 1);

  // One call has to set the tooltip on both frequency controls, the check box and the combo box.
  window.setFrequencyToolTip(U8("трансивер: 7.012345 МГц, CW"));
  QCOMPARE(window.freqAutoBox()->toolTip(), U8("трансивер: 7.012345 МГц, CW"));
  QCOMPARE(window.bandCombo()->toolTip(), U8("трансивер: 7.012345 МГц, CW"));
}

void UiTest::groupFramesEncloseTheirGroups_data() {
  // The frames are addressed by index, and a group is a run of consecutive item numbers, so its
  // first and last item describe it fully.
  QTest::addColumn<int>("frame");
  QTest::addColumn<QRect>("clientRect");
  QTest::addColumn<int>("firstItem");
  QTest::addColumn<int>("lastItem");
  // Screen corners less the client offset (9, 30); the outline covers up to one pixel short
  // of the bottom-right corner.
  QTest::newRow("speed") << 0 << QRect(QPoint(56, 465), QPoint(400, 494)) << 25 << 31;
  // QRect built from two points includes both corners. This one is 120 pixels wide, from 406 to
  // 525, and its last row, 494, is also that of item 34, which starts at 470 and is 25 high.
  QTest::newRow("language") << 1 << QRect(QPoint(406, 465), QPoint(525, 494)) << 32 << 34;
  QTest::newRow("frequency") << 2 << QRect(QPoint(546, 465), QPoint(770, 494)) << 35 << 37;
  QTest::newRow("decoding") << 3 << QRect(QPoint(221, 125), QPoint(450, 145)) << 19 << 21;
}

void UiTest::groupFramesEncloseTheirGroups() {
  QFETCH(int, frame);
  QFETCH(QRect, clientRect);
  QFETCH(int, firstItem);
  QFETCH(int, lastItem);

  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(MainWindow::groupFrame(frame), clientRect);
  for (int item = firstItem; item <= lastItem; ++item) {
    const QRect control = window.control(item)->geometry();
    // contains() accepts a shared edge, which the speed caption relies on: at y = 465 with a
    // height of 30 it fills the same rows as its frame, 465 to 494.
    QVERIFY2(clientRect.contains(control), qPrintable(QString::number(item)));
  }
  // Drawn: black on its outline, the window's silver just outside it.
  const QImage image = window.grab().toImage();
  // The grabbed image is indexed with window coordinates, which holds at a device pixel ratio of
  // 1. The four corners show that the outline reaches its full extent on both axes.
  for (const QPoint corner :
       {clientRect.topLeft(), clientRect.bottomRight(), clientRect.topRight(), clientRect.bottomLeft()}) {
    QCOMPARE(image.pixelColor(corner), QColor(Qt::black));
  }
  const QPoint middle = clientRect.center();
  // One pixel beyond the left and the bottom edge the background must be back, so a thicker or
  // shifted outline fails.
  QCOMPARE(image.pixelColor(clientRect.left() - 1, middle.y()), QColor(192, 192, 192));
  QCOMPARE(image.pixelColor(middle.x(), clientRect.bottom() + 1), QColor(192, 192, 192));
}

void UiTest::speedControlIsAnUpDownControl() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QSpinBox* spin = window.speedControl();
  QCOMPARE(spin->minimum(), 1);
  QCOMPARE(spin->maximum(), 128);
  QCOMPARE(spin->singleStep(), 1);
  QCOMPARE(spin->value(), 25);
  // Two arrow buttons across the whole width: no number is shown.
  QVERIFY(spin->findChild<QLineEdit*>()->isHidden());

  QSignalSpy changes(spin, &QSpinBox::valueChanged);
  // The control is 20 by 20. y = 3 falls on the upper arrow and y = 16 on the lower one, while x =
  // 2 and x = 17 lie near opposite edges, so the arrows must be stacked and span the width. The
  // value goes 25, 26, 25, 24, which makes three change signals.
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(2, 3));
  QCOMPARE(spin->value(), 26);
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(17, 16));
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(2, 16));
  QCOMPARE(spin->value(), 24);
  QCOMPARE(changes.count(), 3);
  QTest::keyClick(spin, Qt::Key_Up);
  QCOMPARE(spin->value(), 25);
  // Digits typed at it change nothing.
  QTest::keyClicks(spin, "7");
  QCOMPARE(spin->value(), 25);
  // At the top of the range a click on the upper arrow does nothing; the value neither passes 128
  // nor wraps round to 1.
  spin->setValue(128);
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(10, 3));
  QCOMPARE(spin->value(), 128);
}

void UiTest::bandComboKeepsOnlyAPickedBand() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QComboBox* combo = window.bandCombo();
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  // Order matters here, not just content: the later steps pick entries by their position in this
  // list.
  QCOMPARE(items, U8("1,8 3,5 7,0 10,0 14,0 18,1 21,0 25,0 28,0 144 420 1260 5650 10000 47000 75500 120000 "
                     "142000 241000")
                      .split(QLatin1Char(' ')));
  // No band is picked although the box shows a text, so the text alone must not be taken for a
  // choice.
  QCOMPARE(combo->currentIndex(), -1);
  QCOMPARE(combo->currentText(), U8("ComboBox"));
  QCOMPARE(window.selectedBand(), std::nullopt);
  QSignalSpy picked(&window, &MainWindow::bandPicked);
  QSignalSpy cleared(&window, &MainWindow::bandCleared);

  // Stepping with the arrow key picks the first band.
  QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(window.selectedBand(), std::optional<QString>(U8("1,8")));
  // The signal count shows that one step gives one notice, with the band's text as its argument.
  QCOMPARE(picked.size(), 1);
  QCOMPARE(picked[0][0].toString(), U8("1,8"));

  // Typing drops the pick, even a text equal to a band, confirmed with Enter.
  combo->lineEdit()->selectAll();
  // The old text is selected, so the first key replaces it. The text is "1,8" before and "7,0"
  // after, and the second is a band in the list; still, selectedBand() stays empty because it was
  // typed and not picked.
  QTest::keyClicks(combo->lineEdit(), "7,0");
  QCOMPARE(window.selectedBand(), std::nullopt);
  // Tested for at least one signal, not for an exact number, since three characters are typed.
  QVERIFY(!cleared.isEmpty());
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  QCOMPARE(window.selectedBand(), std::nullopt);
  QCOMPARE(combo->currentText(), U8("7,0"));
  QCOMPARE(combo->count(), 19);  // nothing inserted

  // A choice from the open list picks.
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  // The open list is a window of its own and has to be on screen before it takes keys.
  QVERIFY(QTest::qWaitForWindowExposed(view->window()));
  // Rows count from 0, so row 3 is the fourth band, "10,0".
  view->setCurrentIndex(view->model()->index(3, 0));
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(window.selectedBand(), std::optional<QString>(U8("10,0")));
  QCOMPARE(combo->currentText(), U8("10,0"));

  // Editing a picked text by a single character is enough to drop the pick.
  QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
  QCOMPARE(window.selectedBand(), std::nullopt);
}

// Esc reaches "Стоп" whichever control has the focus, including the typing line while it
// holds text (which Esc leaves as it is), and Pause does the same.
void UiTest::escapeStopsFromEveryControl() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Keyboard focus exists only in the active window. Without this, hasFocus() would be false in
  // the loop below and the controls would be skipped.
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QSignalSpy stops(&window, &MainWindow::stopRequested);
  window.typingLine()->setText(QStringLiteral("CQ"));
  // Counts the controls actually tried, so the number of stop signals is compared after each key
  // and a control that sends none, or two, is named by its item number.
  int expected = 0;
  for (int item = 1; item <= MainWindow::kControlCount; ++item) {
    QWidget* control = window.control(item);
    if (control->focusPolicy() == Qt::NoFocus) continue;
    control->setFocus(Qt::OtherFocusReason);
    // A control may refuse the focus even though its policy allows it; such a one is skipped and
    // not counted.
    if (!control->hasFocus()) continue;
    // The key goes to the widget that really holds the focus, which in a composite control can be
    // an inner one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY2(stops.count() == ++expected, qPrintable(QString::number(item)));
  }
  // Guards against a loop that passes because nearly all controls were skipped.
  QVERIFY(expected > 20);
  QCOMPARE(window.typingLine()->text(), QStringLiteral("CQ"));
  QTest::keyClick(window.typingLine(), Qt::Key_Pause);
  QCOMPARE(stops.count(), expected + 1);
  QCOMPARE(window.stopAction()->text(), QStringLiteral("Стоп"));
}

void UiTest::wordsPerMinuteBesideTheSpeedAndWpmSteps() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(!window.wpmLabel()->isVisible());
  window.setTxSpeed(61);
  QCOMPARE(window.txSpeedLabel()->text(), QStringLiteral("61"));
  QCOMPARE(window.wpmLabel()->text(), QStringLiteral("15 WPM"));
  QVERIFY(window.wpmLabel()->isVisible());
  QCOMPARE(window.wpmLabel()->y(), window.txSpeedLabel()->y() + 2);
  // The label has to begin to the right of the number as it is sized at that moment, because the
  // number's label grows with its text.
  QVERIFY(window.wpmLabel()->x() > window.txSpeedLabel()->geometry().right());
  window.setTxSpeed(125);
  QCOMPARE(window.wpmLabel()->text(), QStringLiteral("30 WPM"));

  QSpinBox* spin = window.speedControl();
  QTest::keyClick(spin, Qt::Key_Up);
  QCOMPARE(spin->value(), 26);
  // Up to here one key press moves the control by one position. With this switched on, a press
  // moves by a whole word per minute, which can take several positions or one.
  window.setSpeedStepsInWpm(true);
  spin->setValue(25);
  QTest::keyClick(spin, Qt::Key_Up);
  QCOMPARE(spin->value(), 27);  // 14.64 WPM to 15.84
  QTest::keyClick(spin, Qt::Key_PageDown);
  // Page Down takes ten words off the speed: from about 16 to 6 WPM, which is 22 positions in a
  // single press.
  QCOMPARE(spin->value(), 5);  // ten words slower: 6 WPM, from 15.84
  QTest::keyClick(spin, Qt::Key_Up);
  // Speeds exist only at whole positions, so the step from 6 WPM has to land nearest to 7, not
  // exactly on it.
  QVERIFY(std::abs(didada::WordsPerMinute(didada::TxSpeedFor(spin->value())) - 7) < 0.5);
}

void UiTest::mainWindowShowsWhatTheStationSets() {
  MainWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // The receiver extends the line while the operator types in it: the caret stays put.
  QLineEdit* receive = window.receiveLine();
  window.setReceiveLineText(U8("_ПАРИ"));
  receive->setFocus();
  receive->setCursorPosition(2);
  // Replacing the text of a QLineEdit moves the caret to the end, so the window has to put it
  // back. Caret 2 is still valid in the longer text.
  window.setReceiveLineText(U8("_ПАРИЖ_"));
  QCOMPARE(receive->text(), U8("_ПАРИЖ_"));
  QCOMPARE(receive->cursorPosition(), 2);
  window.setReceiveLineText(U8(""));
  // The kept position has to give way when the new text is shorter: with nothing left it falls to
  // 0.
  QCOMPARE(receive->cursorPosition(), 0);

  window.setLanguage(didada::LanguageMode::English);
  QVERIFY(!window.languageBox()->isChecked());
  QCOMPARE(window.languageLabel()->text(), U8("ENGL"));
  // One call has to move three things together: the check box, where checked means Russian, the
  // label, and the typing line, which turns keys into letters by this mode.
  QCOMPARE(window.typingLine()->languageMode(), didada::LanguageMode::English);
  window.setLanguage(didada::LanguageMode::Russian);
  QVERIFY(window.languageBox()->isChecked());
  QCOMPARE(window.languageLabel()->text(), U8("РУСС"));

  // A label set to a longer number grows to show all of it.
  window.setReceivedSpeed(5950);
  QCOMPARE(window.rxSpeedLabel()->text(), U8("5950"));
  // The label was sized for its first text, so a four-digit speed would be cut unless the setter
  // resizes it.
  QVERIFY(window.rxSpeedLabel()->width() >= window.rxSpeedLabel()->sizeHint().width());

  window.appendTypingText(U8("R1ABC"));
  window.appendTypingText(U8(" K"));
  QCOMPARE(window.typingLine()->text(), U8("R1ABC K"));
  // Text is added at the end and the caret follows it: five characters and two more give 7, so
  // typing goes on behind the added text.
  QCOMPARE(window.typingLine()->cursorPosition(), 7);
}

// ---------------------------------------------------------------------------- journal memo

void UiTest::journalMemoPrependsNewestFirst() {
  JournalMemo memo;
  // Small enough for the entries below to overflow it, which gives the scroll bar the range the
  // last part needs.
  memo.resize(400, 120);
  memo.show();
  QVERIFY(QTest::qWaitForWindowExposed(&memo));
  memo.prependLine(U8("A"));
  // An empty text document already holds one block. The first entry has to fill that block, or a
  // blank line would stay at the bottom for good.
  QCOMPARE(memo.document()->blockCount(), 1);  // no empty line under the first entry
  memo.prependLine(U8("B"));
  memo.prependLine(U8("C"));
  QCOMPARE(memo.lines(), QStringList({U8("C"), U8("B"), U8("A")}));
  QCOMPARE(memo.toPlainText(), U8("C\nB\nA"));

  constexpr int kMany = 20000;
  for (int i = 0; i < kMany; ++i) memo.prependLine(U8("Э  7,0 МГц 05:03:2024__06:07:02 GMT ") + QString::number(i));
  // The three entries from before stay below the new ones. Entry number i ends up at index 19999 -
  // i, so index 0 holds 19999, index 19999 holds 0, and "A" remains last.
  QCOMPARE(memo.lineCount(), kMany + 3);
  const QStringList lines = memo.lines();
  QCOMPARE(lines.front(), U8("Э  7,0 МГц 05:03:2024__06:07:02 GMT ") + QString::number(kMany - 1));
  QCOMPARE(lines.at(kMany - 1), U8("Э  7,0 МГц 05:03:2024__06:07:02 GMT 0"));
  QCOMPARE(lines.back(), U8("A"));

  // A new entry brings the view back to the top, where it is.
  QScrollBar* bar = memo.verticalScrollBar();
  bar->setValue(bar->maximum());
  // Makes sure the view really was scrolled down; otherwise the return to the top would prove
  // nothing.
  QVERIFY(bar->value() > 0);
  memo.prependLine(U8("newest"));
  QCOMPARE(bar->value(), bar->minimum());
  QCOMPARE(memo.document()->firstBlock().text(), U8("newest"));
}

// An entry may contain a line feed and must still count as one. It is shown as a line separator
// inside its block, so blocks and entries stay equal in number, and lines() gives the line feed
// back.
void UiTest::journalMemoKeepsALoneLineFeedInItsLine() {
  JournalMemo memo;
  memo.setLines({U8("first\nsecond half"), U8("older")});
  QCOMPARE(memo.document()->blockCount(), 2);
  QVERIFY(memo.document()->firstBlock().text().contains(QChar::LineSeparator));  // a visible break
  memo.prependLine(U8("x\ny"));
  QCOMPARE(memo.lineCount(), 3);
  QCOMPARE(memo.lines(), QStringList({U8("x\ny"), U8("first\nsecond half"), U8("older")}));
}

void UiTest::journalMemoSetAndClear() {
  JournalMemo memo;
  // A new memo has no entries, although its document has one empty block. The next lines show that
  // a single empty entry is a different state, which the text alone cannot tell apart from none.
  QCOMPARE(memo.lines(), QStringList());
  memo.setLines({U8("")});  // one empty journal line
  QCOMPARE(memo.lineCount(), 1);
  memo.prependLine(U8("x"));
  // The empty entry counts as real: the new line goes above it and does not replace it.
  QCOMPARE(memo.lines(), QStringList({U8("x"), U8("")}));

  memo.setLines({U8("c"), U8("b"), U8("a")});
  QCOMPARE(memo.lines(), QStringList({U8("c"), U8("b"), U8("a")}));
  memo.clearLines();
  QCOMPARE(memo.lineCount(), 0);
  QCOMPARE(memo.toPlainText(), QString());
  memo.prependLine(U8("d"));
  // After clearing, the memo has to behave like a new one, with no blank line left under the next
  // entry. Setting an empty list has the same effect.
  QCOMPARE(memo.lines(), QStringList({U8("d")}));
  memo.setLines({});
  QCOMPARE(memo.lines(), QStringList());
}

void UiTest::journalMemoIsReadOnly() {
  JournalMemo memo;
  memo.prependLine(U8("CQ  7,0 МГц 05:03:2024__06:07:02 GMT"));
  QVERIFY(memo.isReadOnly());
  // The entries stay selectable by mouse and keyboard, so they can be copied even though typing
  // and Delete leave them untouched.
  QVERIFY(memo.textInteractionFlags() & Qt::TextSelectableByMouse);
  QVERIFY(memo.textInteractionFlags() & Qt::TextSelectableByKeyboard);
  QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QTest::keyClicks(&memo, "abc");
  QTest::keyClick(&memo, Qt::Key_Delete);
  QCOMPARE(memo.lines(), QStringList({U8("CQ  7,0 МГц 05:03:2024__06:07:02 GMT")}));
}

// ---------------------------------------------------------------------------- typing line

void UiTest::typingLineEnterTakesTheLine() {
  TypingLine line;
  line.setLanguageMode(didada::LanguageMode::English);
  QSignalSpy entered(&line, &TypingLine::entered);
  // The base class's own signal must stay silent: the line handles Enter itself, and a listener on
  // both signals would otherwise act twice.
  QSignalSpy returnPressed(&line, &QLineEdit::returnPressed);
  QTest::keyClicks(&line, "cq de");
  // Built by hand instead of with keyClick, so that its accepted flag can be read afterwards. An
  // event left unaccepted would travel on to the parent.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(QLatin1Char('\r')));
  QApplication::sendEvent(&line, &enter);
  QVERIFY(enter.isAccepted());  // goes no further
  QCOMPARE(line.text(), QString());
  QCOMPARE(entered.count(), 1);
  // The line is already empty here, so the signal has to carry the text as it was before clearing.
  QCOMPARE(entered.at(0).at(0).toString(), U8("cq de"));

  QTest::keyClick(&line, Qt::Key_Enter, Qt::KeypadModifier);  // an empty line is still sent
  QCOMPARE(entered.count(), 2);
  QCOMPARE(entered.at(1).at(0).toString(), QString());
  QCOMPARE(returnPressed.count(), 0);
}

void UiTest::typingLineFollowsLanguageMode_data() {
  QTest::addColumn<didada::LanguageMode>("mode");
  QTest::addColumn<quint32>("nativeScanCode");  // X11 key code: evdev + 8; 0 = none
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("typed");
  // Short names keep a row readable as mode, scan code, key, modifiers, the text the system
  // supplied, and the text expected in the line.
  const auto ru = didada::LanguageMode::Russian;
  const auto en = didada::LanguageMode::English;
  const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
  // With a scan code, the position on the keyboard decides and not the system's character: code 24
  // is evdev 16 plus 8, the Q key, which is й in the Russian layout.
  QTest::newRow("q key, Russian") << ru << 24u << int(Qt::Key_Q) << none << U8("q") << U8("й");
  QTest::newRow("q key, English") << en << 24u << int(Qt::Key_Q) << none << U8("q") << U8("q");
  QTest::newRow("q key, Russian, Shift") << ru << 24u << int(Qt::Key_Q) << shift << U8("Q") << U8("Й");
  // No Shift is reported here, so the upper case must come from the supplied text "Q".
  QTest::newRow("q key, Russian, Caps Lock") << ru << 24u << int(Qt::Key_Q) << none << U8("Q") << U8("Й");
  // The reverse case: the system layout is Russian and supplies й, key 0x439, but in English mode
  // the position still gives q.
  QTest::newRow("q key under a Russian system layout, English")
      << en << 24u << int(0x439) << none << U8("й") << U8("q");
  QTest::newRow("[ key, Russian") << ru << 34u << int(Qt::Key_BracketLeft) << none << U8("[") << U8("х");
  QTest::newRow("[ key, English: the system's character")
      << en << 34u << int(Qt::Key_BracketLeft) << none << U8("[") << U8("[");
  QTest::newRow("` key, Russian, Shift") << ru << 49u << int(Qt::Key_AsciiTilde) << shift << U8("~") << U8("Ё");
  // Digits mean the same in both modes and are passed on as supplied.
  QTest::newRow("digit key untouched") << ru << 10u << int(Qt::Key_1) << none << U8("1") << U8("1");
  // The supplied text is a control character and nothing may be typed; an empty expected text also
  // means that no edit signal is due.
  QTest::newRow("Ctrl+Q is a command") << ru << 24u << int(Qt::Key_Q) << int(Qt::ControlModifier) << U8("\x11")
                                       << QString();
  // Scan code 0 stands for an event without a position, so the supplied Latin character is taken
  // to find the key: q gives й, and ">" as the shifted period gives Ю.
  QTest::newRow("no scan code: Latin letter") << ru << 0u << int(Qt::Key_Q) << none << U8("q") << U8("й");
  QTest::newRow("no scan code: apostrophe") << ru << 0u << int(Qt::Key_Apostrophe) << none << U8("'") << U8("э");
  QTest::newRow("no scan code: shifted period") << ru << 0u << int(Qt::Key_Greater) << shift << U8(">") << U8("Ю");
  QTest::newRow("no scan code: English") << en << 0u << int(Qt::Key_A) << none << U8("a") << U8("a");
}

void UiTest::typingLineFollowsLanguageMode() {
  QFETCH(didada::LanguageMode, mode);
  QFETCH(quint32, nativeScanCode);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, text);
  QFETCH(QString, typed);

  TypingLine line;
  line.setLanguageMode(mode);
  // The caret stands between two letters, so a character put at the end of the line, or one that
  // replaces the text, fails the comparison.
  line.setText(U8("ab"));
  line.setCursorPosition(1);
  QSignalSpy edited(&line, &QLineEdit::textEdited);
  Type(&line, key, text, Qt::KeyboardModifiers(modifiers), nativeScanCode);
  QCOMPARE(line.text(), U8("a") + typed + U8("b"));  // typed at the caret
  // textEdited is the signal QLineEdit sends for user input and not for setText, so a translated
  // letter must go in as an edit, once, and a refused key must send nothing.
  QCOMPARE(edited.count(), typed.isEmpty() ? 0 : 1);
}

// ---------------------------------------------------------------------------- settings dialog

void UiTest::settingsDialogControls_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("box");
  QTest::addColumn<int>("font");  // index into the fonts below
  // Double, unlike in the main window's table, because of the 29.5 that puts the multiplier
  // between its neighbours.
  QTest::addColumn<double>("tab");
  QTest::addColumn<int>("field");  // SettingsField of an edit, -1 otherwise
  struct Row {
    const char* kind;
    const char* text;
    QRect box;
    int font;  // 0 Arial 8, 1 Arial 10 b, 2 TNR 9 b, 3 TNR 10 b, 4 TNR 11 b
    double tab;
    int field;
  };
  using F = SettingsField;
  // The table keeps the field as an int so that -1 can mark the rows that are not edits; a scoped
  // enum does not convert by itself.
  const auto f = [](F field) { return static_cast<int>(field); };
  const Row rows[] = {
      {"QLabel", "Установка Гринвичского времени", {130, 10, 205, 15}, 0, 0, -1},
      {"QLabel", "Системное время", {35, 30, 140, 15}, 3, 0, -1},
      {"QLabel", "+ (", {175, 30, 20, 15}, 1, 0, -1},
      {"QLineEdit", "ЧасПояс", {195, 30, 40, 20}, 0, 28, f(F::TimeZone)},
      {"QLabel", " ) =", {235, 30, 25, 15}, 1, 0, -1},
      {"QLabel", "Гринвичское время", {260, 30, 165, 15}, 3, 0, -1},
      {"QLabel", "Промежуточная частота +-(МГц)", {5, 60, 245, 20}, 4, 0, -1},
      {"QLineEdit", "ПЧ", {250, 60, 95, 22}, 0, 29, f(F::IntermediateFrequency)},
      {"QLabel", "Гетеродин множитель", {5, 95, 175, 20}, 4, 0, -1},
      // Its place in the sequence: right after the intermediate frequency.
      {"QLineEdit", "Гетеродин-множитель", {195, 95, 95, 22}, 0, 29.5, f(F::OscillatorMultiplier)},
      {"QLabel", "Надпись на кнопке", {40, 130, 120, 20}, 2, 0, -1},
      {"QLabel", "Хранимый текст", {255, 130, 135, 20}, 2, 0, -1},
      {"QLabel", "F1   Мой позывной", {10, 150, 150, 20}, 4, 0, -1},
      {"QLineEdit", "1", {165, 150, 335, 22}, 0, 30, f(F::CallSign)},
      {"QLabel", "F2    Общий вызов", {10, 180, 135, 20}, 4, 0, -1},
      {"QLineEdit", "2", {165, 180, 335, 22}, 0, 31, f(F::GeneralCall)},
      {"QLabel", "F3", {10, 210, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F3", {45, 210, 115, 22}, 0, 32, f(F::KeyCaption3)},
      {"QLineEdit", "3", {165, 210, 335, 22}, 0, 33, f(F::KeyText3)},
      {"QLabel", "F4", {10, 240, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F4", {45, 240, 115, 22}, 0, 34, f(F::KeyCaption4)},
      {"QLineEdit", "4", {165, 240, 335, 22}, 0, 35, f(F::KeyText4)},
      {"QLabel", "F5", {10, 270, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F5", {45, 270, 115, 22}, 0, 36, f(F::KeyCaption5)},
      {"QLineEdit", "5", {165, 270, 335, 22}, 0, 37, f(F::KeyText5)},
      {"QLabel", "F6", {10, 305, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F6", {45, 300, 115, 22}, 0, 38, f(F::KeyCaption6)},
      {"QLineEdit", "6", {165, 300, 335, 22}, 0, 39, f(F::KeyText6)},
      {"QLabel", "F7", {10, 330, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F7", {45, 330, 115, 22}, 0, 40, f(F::KeyCaption7)},
      {"QLineEdit", "7", {165, 330, 335, 22}, 0, 41, f(F::KeyText7)},
      {"QLabel", "F8", {10, 360, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F8", {45, 360, 115, 22}, 0, 42, f(F::KeyCaption8)},
      {"QLineEdit", "8", {165, 360, 335, 22}, 0, 43, f(F::KeyText8)},
      {"QLabel", "F9", {10, 395, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F9", {45, 390, 115, 22}, 0, 44, f(F::KeyCaption9)},
      {"QLineEdit", "9", {165, 390, 335, 22}, 0, 45, f(F::KeyText9)},
      {"QLabel", "F10", {10, 420, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F10", {45, 415, 115, 22}, 0, 46, f(F::KeyCaption10)},
      {"QLineEdit", "10", {165, 420, 335, 22}, 0, 47, f(F::KeyText10)},
      {"QLabel", "F11", {10, 450, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F11", {45, 450, 115, 22}, 0, 48, f(F::KeyCaption11)},
      {"QLineEdit", "11", {165, 450, 335, 22}, 0, 49, f(F::KeyText11)},
      {"QLabel", "F12", {10, 480, 25, 15}, 3, 0, -1},
      {"QLineEdit", "F12", {45, 480, 115, 22}, 0, 50, f(F::KeyCaption12)},
      {"QLineEdit", "12", {165, 480, 335, 22}, 0, 51, f(F::KeyText12)},
      {"QPushButton", "Скрыть", {380, 515, 110, 30}, 1, 52, -1},
  };
  // Ties the table to the dialog's own count, since the row index plus one is the number passed to
  // control().
  static_assert(std::size(rows) == SettingsDialog::kControlCount);
  for (int i = 0; i < SettingsDialog::kControlCount; ++i) {
    const Row& row = rows[i];
    // All the numbers are needed in each row's check, so they are kept outside the row.
    dialogTabs_[i + 1] = row.tab;
    QTest::addRow("%02d %s", i + 1, row.text)
        << i + 1 << U8(row.kind) << U8(row.text) << row.box << row.font << row.tab << row.field;
  }
}

void UiTest::settingsDialogControls() {
  QFETCH(int, row);
  QFETCH(QString, kind);
  QFETCH(QString, text);
  QFETCH(QRect, box);
  QFETCH(int, font);
  QFETCH(double, tab);
  QFETCH(int, field);

  // Declared ahead of the dialog so that it is destroyed after it; the dialog reads and writes
  // these settings while it lives.
  StationSettings settings;
  SettingsDialog dialog(settings);
  QWidget* widget = dialog.control(row);
  QVERIFY(widget != nullptr);
  QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());
  QCOMPARE(TextOf(widget), text);
  if (kind == U8("QLabel")) {
    // Labels size themselves to their text from the table's top-left corner.
    QCOMPARE(widget->pos(), box.topLeft());
    QCOMPARE(widget->size(), widget->sizeHint());
    QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
  } else {
    QCOMPARE(widget->geometry(), box);
  }
  const Font fonts[] = {kArial8, kArial10b, kTnr9, kTnr10, kTnr11};
  CheckFont(widget, fonts[font]);
  // For an edit the field lookup and the item number have to lead to the same widget, so text
  // written for one setting cannot end up in another's box.
  if (field >= 0) {
    QCOMPARE(dialog.fieldEdit(static_cast<SettingsField>(field)), widget);
    QCOMPARE(widget->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  }

  std::vector<QWidget*> controls;
  std::map<QWidget*, double> tabOf;
  std::size_t tabStops = 0;
  for (int i = 1; i <= SettingsDialog::kControlCount; ++i) {
    controls.push_back(dialog.control(i));
    tabOf[dialog.control(i)] = dialogTabs_.at(i);
    if (dialogTabs_.at(i) > 0) ++tabStops;
  }
  // The time zone edit has the lowest Tab number, 28, so the walk from it rises to the hide button
  // at 52 without wrapping round.
  CheckTabPlace(widget, tab, TabWalk(dialog.fieldEdit(SettingsField::TimeZone), controls), tabOf, tabStops);
}

void UiTest::settingsDialogWindow() {
  StationSettings settings;
  SettingsDialog dialog(settings);
  QCOMPARE(dialog.windowTitle(), U8("Начальные установки"));
  QVERIFY(dialog.isWindow());
  QVERIFY(dialog.isHidden());
  // A new dialog starts hidden, and its own flag has to agree with that from the start, because
  // the toggle depends on it.
  QVERIFY(!dialog.shownFlag());
  QCOMPARE(dialog.pos(), QPoint(150, 5));
  QCOMPARE(dialog.size(), QSize(508, 549));
  QVERIFY(dialog.minimumSize() != dialog.maximumSize());
  QVERIFY(!dialog.windowIcon().isNull());
  CheckFont(&dialog, kArial8);
  QCOMPARE(dialog.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  QCOMPARE(dialog.hideButton(), dialog.control(SettingsDialog::kControlCount));
}

void UiTest::settingsDialogVisibilityFlag() {
  StationSettings settings;
  SettingsDialog dialog(settings);
  // Compares the dialog's flag with the real visibility after each step. If they drifted apart,
  // the next toggle would do the opposite of what the operator sees.
  const auto expect = [&](bool shown) {
    QCOMPARE(dialog.shownFlag(), shown);
    QCOMPARE(dialog.isVisible(), shown);
  };
  dialog.toggleVisible();  // "Установки"
  expect(true);
  dialog.toggleVisible();  // "Установки" again
  expect(false);
  dialog.toggleVisible();
  // The hide button has to clear the flag too. If it hid only the window, the following toggle
  // would try to hide it again, and "Установки" would need a second click.
  QTest::mouseClick(dialog.hideButton(), Qt::LeftButton);  // "Скрыть"
  expect(false);
  dialog.toggleVisible();
  expect(true);
  QVERIFY(dialog.close());  // the close box hides, and the next "Установки" shows again
  expect(false);
  dialog.toggleVisible();
  expect(true);
}

// A row loads a text, sets the caret, sends one key, and then gives the text, the caret and the
// selection expected.
void UiTest::fieldTyping_data() {
  QTest::addColumn<SettingsField>("field");
  QTest::addColumn<QString>("start");  // loaded into the model first; empty: the initial text
  QTest::addColumn<int>("caret");      // -1: everything selected
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("keyText");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("shownCaret");
  QTest::addColumn<QString>("selected");
  const auto m = SettingsField::OscillatorMultiplier;
  // The multiplier takes digits only. A refused key leaves the caret where it was as well as the
  // text.
  QTest::newRow("letter after 5") << m << U8("5") << 1 << int(Qt::Key_A) << U8("a") << U8("5") << 1 << QString();
  QTest::newRow("minus in front of 12") << m << U8("12") << 0 << int(Qt::Key_Minus) << U8("-") << U8("12") << 0
                                        << QString();
  // "12" with the caret at 1 takes the 3 in between, giving "132" with the caret behind the new
  // digit, at 2.
  QTest::newRow("digit accepted") << m << U8("12") << 1 << int(Qt::Key_3) << U8("3") << U8("132") << 2 << QString();
  // The multiplier is not left empty: deleting everything gives "0", already selected, so the next
  // digit replaces it and does not make "05".
  QTest::newRow("delete all") << m << U8("12") << -1 << int(Qt::Key_Backspace) << QString() << U8("0") << 1 << U8("0");
  QTest::newRow("delete the last digit") << m << U8("5") << 1 << int(Qt::Key_Backspace) << QString() << U8("0") << 1
                                         << U8("0");
  // The initial text is a 19-character word and not a number, so the caret starts at its end. The
  // first key swaps the word for "0" and is itself lost, and this time nothing is selected.
  QTest::newRow("first change of the initial text brings the accepted 0")
      << m << QString() << 19 << int(Qt::Key_5) << U8("5") << U8("0") << 1 << QString();
  // The digits-only rule belongs to the multiplier; the intermediate frequency keeps even an
  // unfinished "-1." as typed.
  QTest::newRow("other fields take any character") << SettingsField::IntermediateFrequency << U8("-1") << 2
                                                   << int(Qt::Key_Period) << U8(".") << U8("-1.") << 3 << QString();
  // The settings hold Windows-1251 bytes. A character without a code there is refused while
  // typing, so the edit does not show what the model could not store.
  QTest::newRow("a character Windows-1251 lacks is left out")
      << SettingsField::CallSign << U8("UA3") << 2 << 0 << U8("ψ") << U8("UA3") << 2 << QString();
}

void UiTest::fieldTyping() {
  QFETCH(SettingsField, field);
  QFETCH(QString, start);
  QFETCH(int, caret);
  QFETCH(int, key);
  QFETCH(QString, keyText);
  QFETCH(QString, shown);
  QFETCH(int, shownCaret);
  QFETCH(QString, selected);

  StationSettings settings;
  SettingsDialog dialog(settings);
  // Loaded after the dialog exists, so the text reaches the edit through the model's notice. An
  // empty start skips the load and keeps the initial text.
  if (!start.isEmpty()) settings.setFieldText(field, didada::ToCp1251(start));
  QLineEdit* edit = dialog.fieldEdit(field);
  if (caret < 0) {
    edit->selectAll();
  } else {
    edit->setCursorPosition(caret);
  }
  Type(edit, key, keyText);
  QCOMPARE(edit->text(), shown);
  // Edit and model have to hold the same text after the key, whether it was accepted, corrected or
  // refused.
  QCOMPARE(didada::FromCp1251(settings.fieldText(field)), shown);
  QCOMPARE(edit->cursorPosition(), shownCaret);
  QCOMPARE(edit->selectedText(), selected);
}

void UiTest::fieldsFollowTheModel() {
  StationSettings settings;
  SettingsDialog dialog(settings);
  std::vector<std::pair<int, std::string>> captions;
  // Set after the dialog is built, and it records the key number with the new text, so the order
  // and the number of notices can be checked.
  settings.onCaptionChanged = [&](int n, const std::string& text) { captions.emplace_back(n, text); };

  // A load shows at once, from the text's start.
  settings.setFieldText(SettingsField::CallSign, W("UA3ABC"));
  QCOMPARE(dialog.fieldEdit(SettingsField::CallSign)->text(), U8("UA3ABC"));
  // The caret is put at the start, so a text longer than the box shows its beginning.
  QCOMPARE(dialog.fieldEdit(SettingsField::CallSign)->cursorPosition(), 0);
  settings.setFieldText(SettingsField::OscillatorMultiplier, W("1.5"));
  // A loaded text passes the same rule as typed keys: the point in "1.5" makes the whole text
  // invalid, and the field falls back to 0.
  QCOMPARE(dialog.fieldEdit(SettingsField::OscillatorMultiplier)->text(), U8("0"));

  // Every keystroke in a caption reaches the model, and through it the main window's button.
  QLineEdit* caption = dialog.fieldEdit(SettingsField::KeyCaption7);
  // The edit starts as "F7", so position 2 is its end and the typed letters are added to it.
  caption->setCursorPosition(2);
  QTest::keyClicks(caption, "AB");
  QCOMPARE(settings.fieldText(SettingsField::KeyCaption7), W("F7AB"));
  // Two letters make two notices. The count also shows that the loads of the call sign and the
  // multiplier above sent none.
  QCOMPARE(captions.size(), 2u);
  QCOMPARE(captions.back(), std::make_pair(7, W("F7AB")));
  QLineEdit* zone = dialog.fieldEdit(SettingsField::TimeZone);
  // Moves the caret to the end without selecting, so the letter is added and does not replace the
  // text.
  zone->end(false);
  Type(zone, 0, U8("ж"));
  QCOMPARE(settings.fieldText(SettingsField::TimeZone), W("ЧасПояс") + W("ж"));
}

void UiTest::clockTexts() {
  StationSettings settings;
  SettingsDialog dialog(settings);
  // Items 2 and 6 are the two captions of the clock line; before the first clock text they show
  // their names.
  auto* local = qobject_cast<QLabel*>(dialog.control(2));
  auto* greenwich = qobject_cast<QLabel*>(dialog.control(6));
  QCOMPARE(dialog.greenwichText(), U8("Гринвичское время"));
  // Greenwich comes first and local time second. The pair lies three hours apart across the turn
  // of the year, so swapped arguments would show in the date too.
  dialog.setClockTexts(U8("31:12:2023__22:15:20"), U8("01:01:2024__01:15:20"));
  QCOMPARE(dialog.greenwichText(), U8("31:12:2023__22:15:20"));
  QCOMPARE(greenwich->text(), U8("31:12:2023__22:15:20"));
  QCOMPARE(local->text(), U8("01:01:2024__01:15:20"));
  // The clock text is longer than or different from the caption it replaces, so the label has to
  // be sized again, while its corner stays in place.
  QCOMPARE(greenwich->size(), greenwich->sizeHint());
  QCOMPARE(local->pos(), QPoint(35, 30));
}

// ---------------------------------------------------------------------------- helpers

void UiTest::textConversion() {
  std::string all;
  // All 256 byte values go there and back, zero included, as std::string carries its length. One
  // character per byte and an unchanged result mean that no two bytes share a character.
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const QString text = didada::FromCp1251(all);
  QCOMPARE(text.size(), 256);
  QCOMPARE(didada::ToCp1251(text), all);
  QCOMPARE(didada::FromCp1251(W("Прием Ёё №")), U8("Прием Ёё №"));
  // Characters Windows-1251 lacks are dropped, a surrogate pair as a whole.
  QCOMPARE(didada::ToCp1251(U8("aψ😀b") + QChar(0xD800)), std::string("ab"));
}

void UiTest::resources() {
  const QIcon icon = didada::StationIcon();
  QVERIFY(!icon.isNull());
  QVERIFY(!icon.pixmap(32, 32).toImage().isNull());
  // Not a blank square: the drawing has more than one colour.
  const QImage image = icon.pixmap(48, 48).toImage();
  // Compares two points on the same column, one near the top and one near the bottom; equal
  // colours would suggest an icon that loaded but was not drawn.
  QVERIFY(image.pixelColor(24, 10) != image.pixelColor(24, 40));
  // The same 19 bands that the combo box test lists by name.
  QCOMPARE(didada::BandListItems().size(), 19);
}

// QTEST_MAIN creates the QApplication that widgets, fonts and pixmaps need, and then runs the
// slots in the order they are declared.
QTEST_MAIN(UiTest)
#include "ui_test.moc"
