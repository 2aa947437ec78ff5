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
};

}  // namespace didada
