#pragma once

#include <QSpinBox>

namespace didada {

// A vertical up-down control: a QSpinBox shown as two stacked arrow buttons and no number.
// The upper half steps up, the lower half steps down; the arrow keys, Page Up/Down and the
// wheel step as usual. The value is read by its owner (valueChanged), never typed.
class ArrowSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit ArrowSpinBox(QWidget* parent = nullptr);

  // The value is the speed control's position (1..128); with WPM steps each step moves to the
  // position a whole word a minute faster or slower, instead of to the next position.
  void setWpmSteps(bool on) { wpmSteps_ = on; }
  bool wpmSteps() const { return wpmSteps_; }
  void stepBy(int steps) override;

 private:
  bool wpmSteps_ = false;
};

}  // namespace didada
