/*
 * Keeps a spectrum watch running at PortControls for the chosen sound input and feeds the view
 * from it. Showing the panel, a new input and a pitch that has come to rest all lead to Restart,
 * which ends the old watch, asks for a new one and starts the frame timer. A tick of that timer
 * passes a frame to the view if one is waiting. Hiding or destroying the panel ends the watch.
 */
#include "ui/spectrum_panel.hpp"

#include <QVBoxLayout>

#include "ui/qt_text.hpp"
#include "ui/spectrum_view.hpp"

namespace didada {
namespace {

constexpr int kFrameMilliseconds = 66;     // ≈ 15 frames a second, as the tap makes them
constexpr int kRestartMilliseconds = 400;  // a spun pitch is taken once it rests this long

}  // namespace

SpectrumPanel::SpectrumPanel(PortControls& controls, QWidget* parent) : QWidget(parent), controls_(controls) {
  view_ = new SpectrumView(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  restartTimer_.setSingleShot(true);
  restartTimer_.setInterval(kRestartMilliseconds);
  connect(&restartTimer_, &QTimer::timeout, this, &SpectrumPanel::Restart);
  frameTimer_.setInterval(kFrameMilliseconds);
  connect(&frameTimer_, &QTimer::timeout, this, &SpectrumPanel::ShowNewestFrame);
}

SpectrumPanel::~SpectrumPanel() { Stop(); }

void SpectrumPanel::setSource(const std::optional<SoundSpec>& sound, double pitchHz) {
  const bool newInput = sound != sound_;
  const bool newPitch = pitchHz != pitchHz_;
  sound_ = sound;
  pitchHz_ = pitchHz;
  if (newInput) {
    Restart();
  } else if (newPitch) {
    // Starting a running timer begins its 400 ms again, so a pitch changed every 100 ms restarts
    // the watch only once, after the last change.
    restartTimer_.start();
  }
}

void SpectrumPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Restart();
}

void SpectrumPanel::hideEvent(QHideEvent* event) {
  Stop();
  QWidget::hideEvent(event);
}

void SpectrumPanel::Stop() {
  restartTimer_.stop();
  frameTimer_.stop();
  if (watching_) (void)controls_.WatchSpectrum(std::nullopt, 0);
  watching_ = false;
}

void SpectrumPanel::Restart() {
  Stop();
  if (!isVisible()) return;
  if (!sound_) {
    view_->setMessage(QStringLiteral("Спектр виден, когда прием идет со звукового входа"));
    return;
  }
  // Set before the call, so that Stop sends its closing call even after a watch that failed.
  watching_ = true;
  if (const std::optional<std::string> error = controls_.WatchSpectrum(sound_, pitchHz_)) {
    view_->setMessage(FromCp1251(*error));
    return;
  }
  view_->setMessage(QStringLiteral("Ждем звук…"));
  frameTimer_.start();
}

void SpectrumPanel::ShowNewestFrame() {
  SpectrumFrame frame;
  if (controls_.TakeSpectrumFrame(frame)) view_->setFrame(frame);
}

}  // namespace didada
