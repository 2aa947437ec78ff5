#include "ui/caption_fit.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

namespace didada {
namespace {

// Narrower faces, in the order they are tried: Calibri's and Arial Narrow's metric twins.
constexpr const char* kNarrowerFaces[] = {"Carlito", "Liberation Sans Narrow"};
// The smallest pixel size a caption is shrunk to before it is left as it is.
constexpr int kSmallestPixels = 9;
// QLineEdit's own text margin on either side.
constexpr int kLineEditTextMargin = 2;
constexpr int kButtonTextMargin = 1;

QString CaptionOf(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  return {};
}

}  // namespace

QSize CaptionRoom(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Clear of the bevel the style draws inside its contents.
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size() -
           QSize(2 * kButtonTextMargin, 0);
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).size();
  }
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    // From the style, not the edit's own size, which is only laid out when the combo is shown.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    return QSize(field.width() - 2 * kLineEditTextMargin, field.height());
  }
  return widget->contentsRect().size();
}

bool CaptionFits(const QWidget* widget, const QString& text, const QFont& font) {
  const QFontMetrics metrics(font);
  const QSize room = CaptionRoom(widget);
  const auto* label = qobject_cast<const QLabel*>(widget);
  if (label != nullptr && label->wordWrap()) {
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (metrics.horizontalAdvance(word) > room.width()) return false;
    }
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 10'000), Qt::TextWordWrap, text);
    return wrapped.height() <= room.height();
  }
  return metrics.horizontalAdvance(text) <= room.width();
}

void FitCaption(QWidget* widget) {
  const QString text = CaptionOf(widget);
  QFont font = widget->font();
  if (text.isEmpty() || CaptionFits(widget, text, font)) return;
  for (const char* face : kNarrowerFaces) {
    font.setFamilies({QString::fromLatin1(face)});
    if (QFontInfo(font).family() != QString::fromLatin1(face)) continue;  // not installed
    if (CaptionFits(widget, text, font)) {
      widget->setFont(font);
      return;
    }
  }
  for (int pixels = font.pixelSize() - 1; pixels >= kSmallestPixels; --pixels) {
    font.setPixelSize(pixels);
    if (CaptionFits(widget, text, font)) {
      widget->setFont(font);
      return;
    }
  }
  // Too long for any size that can still be read (an operator's own caption): shortened with
  // an ellipsis in the table's face, the whole text in the tooltip.
  auto* button = qobject_cast<QAbstractButton*>(widget);
  if (button == nullptr) {
    widget->setFont(font);
    return;
  }
  const QFontMetrics metrics(widget->font());
  button->setText(metrics.elidedText(text, Qt::ElideRight, CaptionRoom(widget).width()));
  button->setToolTip(text);
}

}  // namespace didada
