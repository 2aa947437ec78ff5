#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "port/port_list.hpp"
#include "station/port_controls.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace didada {

// The rig part of "Порт": the rigctld address whose frequency the journal takes and, if the
// station is to start rigctld itself, the rig's model, CAT device and speed, with a note that
// says what is wrong with the choice, or else how the rig stands. The checks are the
// station's (PortControls); this holds widgets only. GUI thread only.
class RigSection : public QWidget {
  Q_OBJECT

 public:
  // The serial ones of `ports` are offered as the CAT device; another can be typed in.
  // `controls` outlives the section.
  RigSection(const std::vector<PortChoice>& ports, PortControls& controls, QWidget* parent = nullptr);

  void setRig(const QString& address, const RigctldOptions& rigctld, bool startRigctld);
  QString rigAddressText() const;
  RigctldOptions rigctldOptions() const;
  bool startRigctld() const;
  RigChoice choice() const;
  // Why the choice cannot be taken as it stands, or empty when it can.
  QString error() const;

  QLineEdit* addressEdit() const { return addressEdit_; }
  QCheckBox* startRigctldBox() const { return startRigctldBox_; }
  QSpinBox* modelSpin() const { return modelSpin_; }
  QComboBox* deviceBox() const { return deviceBox_; }
  QComboBox* baudBox() const { return baudBox_; }

 signals:
  void changed();

 private:
  void Update();

  PortControls& controls_;
  QLineEdit* addressEdit_ = nullptr;
  QCheckBox* startRigctldBox_ = nullptr;
  QSpinBox* modelSpin_ = nullptr;
  QComboBox* deviceBox_ = nullptr;
  QComboBox* baudBox_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace didada
