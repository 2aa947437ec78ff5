#pragma once

#include <vector>

#include <QDialog>
#include <QString>

#include "port/port_list.hpp"
#include "port/serial_options.hpp"
#include "station/port_controls.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace didada {

class RigSection;
class SpectrumPanel;
class SpectrumView;

// "Порт": the operator picks the station's port — a parallel port, a serial port with its
// line mapping (key, PTT with lead and tail, signal, inversion, frequency counter, the supply
// of key contacts on the input, a paddle's dit and dah contacts or a hand key) or the
// loopback — and gets the --port value it stands for. The received signal can come from a
// sound input instead ("audio[:DEVICE]", or a "wav:FILE" recording), the port then only keying
// ("+KEYPORT"); for those the pitch is fixed or searched, and while the dialog is shown a
// spectrum strip watches the chosen input (SpectrumPanel). Below, the rig whose frequency the
// journal takes (RigSection). Widgets only: the sound inputs, the spectrum, the rig's checks
// and the port change are the station's, asked through PortControls. GUI thread only.
class PortDialog : public QDialog {
  Q_OBJECT

 public:
  // `ports`: what ListPorts found; a device not among them can still be typed in. The sound
  // inputs are the station's (the default input is always offered). `controls` outlives the
  // dialog.
  PortDialog(const std::vector<PortChoice>& ports, PortControls& controls, QWidget* parent = nullptr);
  ~PortDialog() override;

  // Shows `value` (a --port value, UTF-8 as QString): the port chosen, the mapping set.
  void setPortValue(const QString& value);
  // The --port value of what is chosen now: "/dev/parport0", "loopback",
  // "serial:/dev/ttyUSB0,ptt=rts,lead=20", "audio:USB+serial:/dev/ttyUSB0" ... Empty when
  // nothing usable is chosen (a sound input is needed to go without a key port).
  QString portValue() const;

  // The pitch for a sound input, Hz; 0 = searched.
  void setPitchHz(double hz);
  double pitchHz() const;

  // The rig: the rigctld address HOST[:PORT] (UTF-8; empty: no rig) and the rigctld the station
  // starts for the operator (nullopt: the operator runs it, or there is no rig). The model,
  // device and speed of `rigctld` are shown even when it is not to be started.
  void setRig(const QString& address, const RigctldOptions& rigctld, bool startRigctld);
  QString rigAddressText() const;
  RigctldOptions rigctldOptions() const;
  bool startRigctld() const;

  QComboBox* portBox() const { return portBox_; }
  QComboBox* keyBox() const { return keyBox_; }
  QComboBox* pttBox() const { return pttBox_; }
  QSpinBox* leadSpin() const { return leadSpin_; }
  QSpinBox* tailSpin() const { return tailSpin_; }
  QComboBox* inputBox() const { return inputBox_; }
  QCheckBox* invertBox() const { return invertBox_; }
  QComboBox* frequencyBox() const { return frequencyBox_; }
  QComboBox* supplyBox() const { return supplyBox_; }
  QComboBox* ditBox() const { return ditBox_; }
  QComboBox* dahBox() const { return dahBox_; }
  QComboBox* handKeyBox() const { return handKeyBox_; }
  QCheckBox* paddleInvertBox() const { return paddleInvertBox_; }
  QComboBox* sourceBox() const { return sourceBox_; }
  QCheckBox* searchPitchBox() const { return searchPitchBox_; }
  QSpinBox* pitchSpin() const { return pitchSpin_; }
  SpectrumView* spectrumView() const;
  QLineEdit* rigAddressEdit() const;
  QCheckBox* startRigctldBox() const;
  QSpinBox* rigModelSpin() const;
  QComboBox* rigDeviceBox() const;
  QComboBox* rigBaudBox() const;

 signals:
  // The operator pressed "Выбрать": the --port value of the choice (also handed to the
  // station through PortControls::ChangePort).
  void portChosen(const QString& value);

 private:
  QString KeyValue() const;
  QString SourceValue() const;
  bool SerialChosen() const;
  std::vector<QComboBox*> LineBoxes() const;
  // The line mapping shown (no device).
  SerialOptions ChosenLines() const;
  // Why the shown mapping cannot be used (two functions on one line ...); empty when it can, or
  // when no serial port is chosen.
  QString LineClash() const;
  void UpdateLines();
  // The spectrum strip follows the chosen source and pitch.
  void UpdateSpectrum();

  QComboBox* portBox_ = nullptr;
  QComboBox* keyBox_ = nullptr;
  QComboBox* pttBox_ = nullptr;
  QSpinBox* leadSpin_ = nullptr;
  QSpinBox* tailSpin_ = nullptr;
  QComboBox* inputBox_ = nullptr;
  QCheckBox* invertBox_ = nullptr;
  QComboBox* frequencyBox_ = nullptr;
  QComboBox* supplyBox_ = nullptr;
  QComboBox* ditBox_ = nullptr;
  QComboBox* dahBox_ = nullptr;
  QComboBox* handKeyBox_ = nullptr;
  QCheckBox* paddleInvertBox_ = nullptr;
  QLabel* note_ = nullptr;
  QComboBox* sourceBox_ = nullptr;
  QCheckBox* searchPitchBox_ = nullptr;
  QSpinBox* pitchSpin_ = nullptr;
  SpectrumPanel* spectrum_ = nullptr;
  RigSection* rig_ = nullptr;
  QFormLayout* form_ = nullptr;
  QPushButton* chooseButton_ = nullptr;
  PortControls& controls_;
};

}  // namespace didada
