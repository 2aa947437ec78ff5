#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace didada {

// The journal as the operator sees it: one text block per journal line, newest on top.
// Read-only (selectable and copyable), always with a vertical scroll bar, long lines wrapped
// at the right edge. A lone LF inside a line (it can come from a file) is shown as a break
// within that line; the line stays one journal line. GUI thread only.
class JournalMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit JournalMemo(QWidget* parent = nullptr);

  // Puts one line on top without touching the lines below (a journal of 100 000 lines stays
  // responsive) and scrolls to the top, where the new line is.
  void prependLine(const QString& line);
  // Replaces everything; newest first.
  void setLines(const QStringList& lines);
  void clearLines();

  int lineCount() const { return lineCount_; }
  // The journal lines, newest first (a CR or LF inside a line comes back as LF). Walks the
  // whole document: for tests and tools.
  QStringList lines() const;

 private:
  void ScrollToTop();

  // The document always holds one block, so "no lines" cannot be told from "one empty line"
  // by the document alone.
  int lineCount_ = 0;
};

}  // namespace didada
