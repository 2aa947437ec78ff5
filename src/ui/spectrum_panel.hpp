#pragma once

#include <optional>

#include <QTimer>
#include <QWidget>

#include "station/port_controls.hpp"

namespace didada {

class SpectrumView;

// The tuning strip of "Порт": while it is shown, the spectrum of the chosen sound input as
// the station watches it (PortControls), refreshed about 15 times a second; without a sound
// input, or when the input cannot be watched, a message instead. GUI thread only.
class SpectrumPanel : public QWidget {
  Q_OBJECT

 public:
  // `controls` outlives the panel.
  explicit SpectrumPanel(PortControls& controls, QWidget* parent = nullptr);
  ~SpectrumPanel() override;

  // The input to watch (nullopt: the port's signal line, which has no spectrum) and its pitch
  // (Hz; 0: searched). A new input is watched at once, a pitch being spun once it rests.
  void setSource(const std::optional<SoundSpec>& sound, double pitchHz);

  SpectrumView* view() const { return view_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Watches the chosen input anew; only while the panel is visible.
  void Restart();
  void Stop();
  void ShowNewestFrame();

  PortControls& controls_;
  SpectrumView* view_ = nullptr;
  std::optional<SoundSpec> sound_;
  double pitchHz_ = 0;
  bool watching_ = false;
  QTimer frameTimer_;    // takes the newest frame, ≈ 15 Hz
  QTimer restartTimer_;  // a pitch being spun watches anew once it rests
};

}  // namespace didada
