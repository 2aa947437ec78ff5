#pragma once

#include <vector>

#include <QDialog>
#include <QString>

#include "port/port_list.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace didada {

// "Порт": the operator picks the station's port — a parallel port, a serial port with its
// line mapping (key, PTT with lead and tail, signal, inversion, frequency counter, the supply
// of key contacts on the input) or the
// loopback — and gets the --port value it stands for. A view only: remembering and reopening
// are the station's. GUI thread only.
class PortDialog : public QDialog {
  Q_OBJECT

 public:
  // `ports`: what ListPorts found; a device not among them can still be typed in.
  explicit PortDialog(const std::vector<PortChoice>& ports, QWidget* parent = nullptr);

  // Shows `value` (a --port value, UTF-8 as QString): the port chosen, the mapping set.
  void setPortValue(const QString& value);
  // The --port value of what is chosen now: "/dev/parport0", "loopback",
  // "serial:/dev/ttyUSB0,ptt=rts,lead=20" ...
  QString portValue() const;

  QComboBox* portBox() const { return portBox_; }
  QComboBox* keyBox() const { return keyBox_; }
  QComboBox* pttBox() const { return pttBox_; }
  QSpinBox* leadSpin() const { return leadSpin_; }
  QSpinBox* tailSpin() const { return tailSpin_; }
  QComboBox* inputBox() const { return inputBox_; }
  QCheckBox* invertBox() const { return invertBox_; }
  QComboBox* frequencyBox() const { return frequencyBox_; }
  QComboBox* supplyBox() const { return supplyBox_; }

 signals:
  // The operator pressed "Выбрать": the --port value of the choice.
  void portChosen(const QString& value);

 private:
  bool SerialChosen() const;
  void UpdateLines();

  QComboBox* portBox_ = nullptr;
  QComboBox* keyBox_ = nullptr;
  QComboBox* pttBox_ = nullptr;
  QSpinBox* leadSpin_ = nullptr;
  QSpinBox* tailSpin_ = nullptr;
  QComboBox* inputBox_ = nullptr;
  QCheckBox* invertBox_ = nullptr;
  QComboBox* frequencyBox_ = nullptr;
  QComboBox* supplyBox_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace didada
