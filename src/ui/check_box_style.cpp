#include "ui/check_box_style.hpp"

#include <QApplication>

namespace didada {

// Based on the application's own style, whichever the station chose.
CheckBoxStyle::CheckBoxStyle() : QProxyStyle(QApplication::style()->name()) {}

int CheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return 13;
    case PM_CheckBoxLabelSpacing:
      return 3;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace didada
