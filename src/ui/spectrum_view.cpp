#include "ui/spectrum_view.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace didada {
namespace {

// The vertical scale, dB of a full-scale sine: a strong signal near the top, the noise of a
// quiet receiver well above the bottom.
constexpr double kTopDb = 0;
constexpr double kBottomDb = -100;
const QColor kBackground(16, 24, 32);
const QColor kGrid(48, 64, 80);
const QColor kSpectrum(120, 220, 255);
const QColor kPitch(255, 60, 60);
const QColor kThreshold(255, 220, 0);
const QColor kLevelUp(90, 110, 130);
const QColor kLevelDown(60, 220, 90);

}  // namespace

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(260, 80);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SpectrumView::setFrame(const SpectrumFrame& frame) {
  frame_ = frame;
  hasFrame_ = true;
  message_.clear();
  update();
}

void SpectrumView::setMessage(const QString& message) {
  message_ = message;
  hasFrame_ = false;
  update();
}

int SpectrumView::XOfHz(double hz, int width) {
  const int spectrumWidth = std::max(1, width - kBarWidth - 2);
  const double x = (hz - kLowHz) / (kHighHz - kLowHz) * (spectrumWidth - 1);
  return static_cast<int>(std::lround(std::clamp(x, 0.0, spectrumWidth - 1.0)));
}

void SpectrumView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  const int w = width();
  const int h = height();
  const int spectrumWidth = std::max(1, w - kBarWidth - 2);

  // Every 100 Hz a faint line, the CW range's ends a little brighter.
  painter.setPen(kGrid);
  for (int hz = 300; hz <= 1300; hz += 100) {
    const int x = XOfHz(hz, w);
    painter.drawLine(x, 0, x, h);
  }
  if (!hasFrame_) {
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }

  const auto yOfDb = [h](double db) {
    const double fraction = (std::clamp(db, kBottomDb, kTopDb) - kTopDb) / (kBottomDb - kTopDb);
    return fraction * (h - 1);
  };
  QPainterPath line;
  bool started = false;
  for (std::size_t i = 0; i < frame_.bins; ++i) {
    const double hz = static_cast<double>(i) * frame_.binHz;
    if (hz < kLowHz - frame_.binHz || hz > kHighHz + frame_.binHz) continue;
    const QPointF point((hz - kLowHz) / (kHighHz - kLowHz) * (spectrumWidth - 1), yOfDb(frame_.db[i]));
    if (started) {
      line.lineTo(point);
    } else {
      line.moveTo(point);
      started = true;
    }
  }
  painter.save();
  painter.setClipRect(0, 0, spectrumWidth, h);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kSpectrum, 1.5));
  painter.drawPath(line);
  painter.restore();

  const ToneDetectorState& detector = frame_.detector;
  if (detector.pitchHz > 0) {
    const int x = XOfHz(detector.pitchHz, w);
    painter.setPen(QPen(kPitch, 1, detector.toneFound ? Qt::SolidLine : Qt::DashLine));
    painter.drawLine(x, 0, x, h);
    // With the pitch, how far the tone stands out of the band's noise: what the squelch asks.
    const QString label =
        detector.toneFound
            ? QStringLiteral("%1 Гц  %2 дБ").arg(std::lround(detector.pitchHz)).arg(std::lround(detector.snrDb))
            : QStringLiteral("%1 Гц").arg(std::lround(detector.pitchHz));
    painter.drawText(QRect(0, 2, spectrumWidth - 4, 16), Qt::AlignRight, label);
  }

  // The level bar: the threshold sits at half height, so a signal twice the threshold fills it.
  const QRect bar(w - kBarWidth, 0, kBarWidth, h);
  painter.fillRect(bar, Qt::black);
  if (detector.threshold > 0) {
    const double fraction = std::clamp(detector.level / (2 * detector.threshold), 0.0, 1.0);
    const int top = static_cast<int>(std::lround((1 - fraction) * h));
    painter.fillRect(QRect(bar.left(), top, kBarWidth, h - top), detector.keyDown ? kLevelDown : kLevelUp);
    painter.fillRect(QRect(bar.left(), h / 2 - 1, kBarWidth, 3), kThreshold);
  }
}

}  // namespace didada
