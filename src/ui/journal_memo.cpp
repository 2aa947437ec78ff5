#include "ui/journal_memo.hpp"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>

namespace didada {
namespace {

// A line break that stays inside its block, i.e. inside its journal line.
constexpr QChar kInLineBreak = QChar::LineSeparator;

// The document would start a new block at an LF or a CR.
QString ForDisplay(QString line) {
  return line.replace(QLatin1Char('\n'), kInLineBreak).replace(QLatin1Char('\r'), kInLineBreak);
}

}  // namespace

JournalMemo::JournalMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A received word of underscores and letters can be wider than the memo: break it anywhere.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Nobody can undo in a read-only journal; an undo stack would only grow with every entry.
  setUndoRedoEnabled(false);
}

void JournalMemo::prependLine(const QString& line) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::Start);
  cursor.beginEditBlock();
  cursor.insertText(ForDisplay(line));
  if (lineCount_ > 0) cursor.insertBlock();
  cursor.endEditBlock();
  ++lineCount_;
  ScrollToTop();
}

void JournalMemo::setLines(const QStringList& lines) {
  QStringList shown;
  shown.reserve(lines.size());
  for (const QString& line : lines) shown.push_back(ForDisplay(line));
  setPlainText(shown.join(QLatin1Char('\n')));
  lineCount_ = static_cast<int>(lines.size());
  ScrollToTop();
}

void JournalMemo::clearLines() {
  clear();
  lineCount_ = 0;
}

QStringList JournalMemo::lines() const {
  QStringList result;
  if (lineCount_ == 0) return result;
  result.reserve(lineCount_);
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    result.push_back(block.text().replace(kInLineBreak, QLatin1Char('\n')));
  }
  return result;
}

// The operator's selection stays: only the view moves.
void JournalMemo::ScrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }

}  // namespace didada
