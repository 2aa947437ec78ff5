#pragma once

#include <QProxyStyle>

namespace didada {

// Check boxes as tight as the station's layout needs: a 13-pixel box and the caption 3
// pixels after it, so that a caption such as "Авто" fits its 45-pixel control. Set on the
// check boxes one by one (a widget's style does not pass to its children); the owner keeps
// the style alive for as long as they live.
class CheckBoxStyle : public QProxyStyle {
  Q_OBJECT

 public:
  CheckBoxStyle();

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace didada
