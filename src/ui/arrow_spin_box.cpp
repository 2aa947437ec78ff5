#include "ui/arrow_spin_box.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleOption>

#include "transmit/wpm.hpp"

namespace didada {
namespace {

// Lays a spin box out as its two buttons only, each half of the whole widget, and draws
// them as raised (or, while held, sunken) buttons with a triangle. Set on one spin box.
class ArrowsOnlyStyle : public QProxyStyle {
 public:
  ArrowsOnlyStyle() : QProxyStyle(QApplication::style()->name()) {}

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    if (control != CC_SpinBox) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect whole = option->rect;
    const int upperHeight = whole.height() / 2;
    switch (sub) {
      case SC_SpinBoxUp:
        return QRect(whole.left(), whole.top(), whole.width(), upperHeight);
      case SC_SpinBoxDown:
        return QRect(whole.left(), whole.top() + upperHeight, whole.width(), whole.height() - upperHeight);
      case SC_SpinBoxFrame:
        return whole;
      default:
        return QRect();  // no edit field
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (control != CC_SpinBox || spin == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    DrawButton(*spin, SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, painter, widget);
    DrawButton(*spin, SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, painter, widget);
    if (spin->state & State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(*spin);
      focus.rect = spin->rect.adjusted(2, 2, -2, -2);
      baseStyle()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
  }

 private:
  void DrawButton(const QStyleOptionSpinBox& spin, SubControl sub, QAbstractSpinBox::StepEnabledFlag step,
                  QPainter* painter, const QWidget* widget) const {
    const bool enabled = (spin.state & State_Enabled) && (spin.stepEnabled & step);
    const bool held = (spin.state & State_Sunken) && (spin.activeSubControls & sub);

    QStyleOptionButton button;
    button.QStyleOption::operator=(spin);
    button.rect = subControlRect(CC_SpinBox, &spin, sub, widget);
    button.state &= ~(State_Sunken | State_On | State_HasFocus | State_MouseOver);
    button.state |= held ? State_Sunken : State_Raised;
    if (!enabled) button.state &= ~State_Enabled;
    baseStyle()->drawPrimitive(PE_PanelButtonCommand, &button, painter, widget);

    // A triangle 7 pixels wide and 4 high, centred; pushed down by one pixel while held.
    const QPoint centre = button.rect.center() + (held ? QPoint(1, 1) : QPoint(0, 0));
    const int tip = sub == SC_SpinBoxUp ? -2 : 2;
    const int base = sub == SC_SpinBoxUp ? 1 : -1;
    const QPolygon triangle({centre + QPoint(0, tip), centre + QPoint(-3, base), centre + QPoint(3, base)});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = spin.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    painter->setPen(ink);
    painter->setBrush(ink);
    painter->drawPolygon(triangle);
    painter->restore();
  }
};

}  // namespace

ArrowSpinBox::ArrowSpinBox(QWidget* parent) : QSpinBox(parent) {
  auto* style = new ArrowsOnlyStyle;
  // Deleted with this widget's children, after the widget itself has let go of it.
  style->setParent(this);
  setStyle(style);
  setFrame(false);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(false);
  // The number is never shown or typed: the edit stays empty-sized, hidden and read-only.
  lineEdit()->setReadOnly(true);
  lineEdit()->hide();
}

void ArrowSpinBox::stepBy(int steps) {
  if (!wpmSteps_) {
    QSpinBox::stepBy(steps);
    return;
  }
  setValue(SpeedIndexSteppedByWpm(value(), steps));
}

}  // namespace didada
