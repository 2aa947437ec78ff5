#pragma once

#include <QString>
#include <QWidget>

#include "station/port_controls.hpp"

namespace didada {

// The tuning strip: the input's spectrum over 200–1400 Hz as a line, the detector's pitch as
// a red mark, and on the right a bar of the detector's level with its threshold as a yellow
// tick (green while the key is down). With a message instead of a frame it shows only the
// message ("нет звукового входа" …). GUI thread only.
class SpectrumView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kLowHz = 200;
  static constexpr double kHighHz = 1400;
  static constexpr int kBarWidth = 14;

  explicit SpectrumView(QWidget* parent = nullptr);

  void setFrame(const SpectrumFrame& frame);
  void setMessage(const QString& message);
  const QString& message() const { return message_; }
  bool hasFrame() const { return hasFrame_; }

  // The x of `hz` in the spectrum part of a strip `width` pixels wide.
  static int XOfHz(double hz, int width);

  QSize sizeHint() const override { return {420, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SpectrumFrame frame_;
  bool hasFrame_ = false;
  QString message_;
};

}  // namespace didada
