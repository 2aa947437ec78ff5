#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace didada {

// The room a control gives its caption in its fixed box, as its style draws it: the contents
// rectangle of a button or a check box (past the indicator), the edit field of a combo box, the
// contents of a label. Width and height in pixels.
QSize CaptionRoom(const QWidget* widget);

// Whether `text` in `font` fits `widget`'s caption room: on one line, or for a word-wrapped label
// with no word wider than the room and every line inside it.
bool CaptionFits(const QWidget* widget, const QString& text, const QFont& font);

// Keeps the widget's font when its caption fits; otherwise takes the first narrower face that
// is metric-compatible with a common one and fits, then smaller pixel sizes of the narrowest,
// so that no caption is ever cut. A button's caption too long even then is shortened with an
// ellipsis, the whole of it in the tooltip. The caption is the widget's own text.
void FitCaption(QWidget* widget);

}  // namespace didada
