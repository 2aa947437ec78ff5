#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "audio/audio_inputs.hpp"
#include "port/port_list.hpp"
#include "rig/rigctld_process.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace didada {

class SpectrumMonitor;
class SpectrumTap;
class SpectrumView;

// "Порт": the operator picks the station's port — a parallel port, a serial port with its
// line mapping (key, PTT with lead and tail, signal, inversion, frequency counter, the supply
// of key contacts on the input) or the
// loopback — and gets the --port value it stands for. The received signal can come from a
// sound input instead ("audio[:DEVICE]", or a "wav:FILE" recording), the port then only keying
// ("+KEYPORT"); for those the pitch is fixed or searched, and while the dialog is shown a
// spectrum strip watches the chosen input. Below, the rig whose frequency the journal takes:
// the rigctld address and, if the station is to start rigctld itself, the rig's model, CAT
// device and speed. A view only: remembering and reopening are the station's. GUI thread only.
class PortDialog : public QDialog {
  Q_OBJECT

 public:
  // `ports`: what ListPorts found; a device not among them can still be typed in.
  // `inputs`: what ListAudioInputs found; the default sound input is always offered.
  explicit PortDialog(const std::vector<PortChoice>& ports, QWidget* parent = nullptr);
  PortDialog(const std::vector<PortChoice>& ports, const std::vector<AudioInputChoice>& inputs,
             QWidget* parent = nullptr);
  ~PortDialog() override;

  // Shows `value` (a --port value, UTF-8 as QString): the port chosen, the mapping set.
  void setPortValue(const QString& value);
  // The --port value of what is chosen now: "/dev/parport0", "loopback",
  // "serial:/dev/ttyUSB0,ptt=rts,lead=20", "audio:USB+serial:/dev/ttyUSB0" ... Empty when
  // nothing usable is chosen (a sound input is needed to go without a key port).
  QString portValue() const;

  // The station's own live sound input ("audio", "audio:USB") and its spectrum: while that input
  // is the chosen source the strip shows the running port's input and detector instead of
  // opening the device again (a sound card's raw device opens only once). `tap` outlives the
  // dialog; null: no running sound input.
  void setRunningSpectrum(const QString& input, SpectrumTap* tap);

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
  QComboBox* sourceBox() const { return sourceBox_; }
  QCheckBox* searchPitchBox() const { return searchPitchBox_; }
  QSpinBox* pitchSpin() const { return pitchSpin_; }
  SpectrumView* spectrumView() const { return spectrumView_; }
  QLineEdit* rigAddressEdit() const { return rigAddressEdit_; }
  QCheckBox* startRigctldBox() const { return startRigctldBox_; }
  QSpinBox* rigModelSpin() const { return rigModelSpin_; }
  QComboBox* rigDeviceBox() const { return rigDeviceBox_; }
  QComboBox* rigBaudBox() const { return rigBaudBox_; }

 signals:
  // The operator pressed "Выбрать": the --port value of the choice.
  void portChosen(const QString& value);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString KeyValue() const;
  QString SourceValue() const;
  bool SerialChosen() const;
  void UpdateLines();
  // Why the rig part cannot be taken as it stands, or empty when it can.
  QString RigError() const;
  // Watches the chosen input anew (the input or the pitch changed, or the dialog was shown);
  // only while the dialog is visible.
  void RestartMonitor();
  void ShowNewestFrame();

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
  QComboBox* sourceBox_ = nullptr;
  QCheckBox* searchPitchBox_ = nullptr;
  QSpinBox* pitchSpin_ = nullptr;
  SpectrumView* spectrumView_ = nullptr;
  QLineEdit* rigAddressEdit_ = nullptr;
  QCheckBox* startRigctldBox_ = nullptr;
  QSpinBox* rigModelSpin_ = nullptr;
  QComboBox* rigDeviceBox_ = nullptr;
  QComboBox* rigBaudBox_ = nullptr;
  QLabel* rigNote_ = nullptr;
  QFormLayout* form_ = nullptr;
  QPushButton* chooseButton_ = nullptr;
  std::unique_ptr<SpectrumMonitor> monitor_;
  QString runningInput_;
  SpectrumTap* runningTap_ = nullptr;
  bool showingRunning_ = false;
  QTimer frameTimer_;    // takes the monitor's newest frame, ≈ 15 Hz
  QTimer restartTimer_;  // a pitch being spun reopens the input once it rests
};

}  // namespace didada
