#include "ui/port_dialog.hpp"

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "audio/open_audio_port.hpp"
#include "audio/pitch_search.hpp"
#include "audio/spectrum_monitor.hpp"
#include "port/serial_options.hpp"
#include "rig/rig_address.hpp"
#include "ui/qt_text.hpp"
#include "ui/spectrum_view.hpp"

namespace didada {
namespace {

const QString kSerialPrefix = QStringLiteral("serial:");
const QString kLoopback = QStringLiteral("loopback");
const QString kAudio = QStringLiteral("audio");
const QString kAudioPrefix = QStringLiteral("audio:");
const QString kWavPrefix = QStringLiteral("wav:");
constexpr int kMaxMilliseconds = 1000;
constexpr int kFrameMilliseconds = 66;     // ≈ 15 frames a second, as the tap makes them
constexpr int kRestartMilliseconds = 400;  // a spun pitch is taken once it rests this long
constexpr int kDefaultPitchHz = 650;
constexpr int kHighestRigModel = 99999;
const QString kDefaultRigAddress = QStringLiteral("127.0.0.1:4532");

// The CAT speeds radios offer, in their menu's order; 0 leaves the model's own default.
constexpr int kRigBauds[] = {0, 4800, 9600, 19200, 38400, 57600, 115200};

struct LineItem {
  const char* text;
  ModemLine line;
};

constexpr LineItem kOutputItems[] = {{"DTR", ModemLine::Dtr}, {"RTS", ModemLine::Rts}};
constexpr LineItem kInputItems[] = {{"CTS", ModemLine::Cts}, {"DSR", ModemLine::Dsr}, {"DCD", ModemLine::Dcd}};

template <std::size_t N>
void AddLines(QComboBox* box, const LineItem (&items)[N], bool withNone) {
  if (withNone) box->addItem(QStringLiteral("нет"), static_cast<int>(ModemLine::None));
  for (const LineItem& item : items) box->addItem(QString::fromLatin1(item.text), static_cast<int>(item.line));
}

ModemLine LineOf(const QComboBox* box) { return static_cast<ModemLine>(box->currentData().toInt()); }

void SelectLine(QComboBox* box, ModemLine line) {
  const int index = box->findData(static_cast<int>(line));
  if (index >= 0) box->setCurrentIndex(index);
}

ModemLine OtherOutput(ModemLine line) { return line == ModemLine::Dtr ? ModemLine::Rts : ModemLine::Dtr; }

// A port typed in by hand: the station's own forms as they are, any other path a serial port.
QString ValueOfTyped(const QString& text) {
  if (text.isEmpty() || text == kLoopback || text.startsWith(kSerialPrefix) ||
      text.startsWith(QStringLiteral("replay:")) || text.startsWith(QStringLiteral("winkeyer:")) ||
      text.startsWith(QStringLiteral("/dev/parport")) || text == kAudio || text.startsWith(kAudioPrefix) ||
      text.startsWith(kWavPrefix)) {
    return text;
  }
  return kSerialPrefix + text;
}

// The source box's label for an input value ("audio", "audio:NAME", "wav:FILE").
QString SourceLabel(const QString& input) {
  if (input == kAudio) return QStringLiteral("звуковая карта (вход по умолчанию)");
  if (input.startsWith(kWavPrefix)) return QStringLiteral("запись: ") + input.mid(kWavPrefix.size());
  return QStringLiteral("звуковая карта: ") + input.mid(kAudioPrefix.size());
}

// The advice to join the dialout group, for an operator who is not in it: root and members
// have the rights already.
QString SerialRightsNote() {
  if (::geteuid() == 0) return QString();
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) return QString();
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  if (::getegid() == dialout->gr_gid || std::find(groups.begin(), groups.end(), dialout->gr_gid) != groups.end()) {
    return QString();
  }
  return QStringLiteral("Нужны права группы dialout: sudo usermod -aG dialout $USER, затем войти в систему заново");
}

}  // namespace

PortDialog::PortDialog(const std::vector<PortChoice>& ports, QWidget* parent) : PortDialog(ports, {}, parent) {}

PortDialog::~PortDialog() = default;

PortDialog::PortDialog(const std::vector<PortChoice>& ports, const std::vector<AudioInputChoice>& inputs,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Порт"));
  sourceBox_ = new QComboBox(this);
  sourceBox_->addItem(QStringLiteral("линия сигнала порта"), QString());
  sourceBox_->addItem(SourceLabel(kAudio), kAudio);
  for (const AudioInputChoice& input : inputs) {
    const QString name = QString::fromStdString(input.name);
    sourceBox_->addItem(SourceLabel(kAudioPrefix + name), kAudioPrefix + name);
  }
  searchPitchBox_ = new QCheckBox(QStringLiteral("искать (300–1200 Гц)"), this);
  searchPitchBox_->setChecked(true);
  pitchSpin_ = new QSpinBox(this);
  pitchSpin_->setRange(static_cast<int>(PitchSearch::kLowestPitchHz), static_cast<int>(PitchSearch::kHighestPitchHz));
  pitchSpin_->setSingleStep(10);
  pitchSpin_->setSuffix(QStringLiteral(" Гц"));
  pitchSpin_->setValue(kDefaultPitchHz);
  spectrumView_ = new SpectrumView(this);

  rigAddressEdit_ = new QLineEdit(this);
  rigAddressEdit_->setPlaceholderText(QStringLiteral("нет (адрес rigctld, например ") + kDefaultRigAddress +
                                      QLatin1Char(')'));
  startRigctldBox_ = new QCheckBox(QStringLiteral("запускать rigctld"), this);
  rigModelSpin_ = new QSpinBox(this);
  rigModelSpin_->setRange(1, kHighestRigModel);
  rigModelSpin_->setToolTip(QStringLiteral("Номер модели из rigctl -l; 1 — проба без трансивера"));
  rigDeviceBox_ = new QComboBox(this);
  rigDeviceBox_->setEditable(true);
  for (const PortChoice& port : ports) {
    if (port.kind == PortChoice::Kind::Serial) {
      rigDeviceBox_->addItem(QString::fromStdString(port.label), QString::fromStdString(port.device));
    }
  }
  rigDeviceBox_->setEditText(QString());
  rigBaudBox_ = new QComboBox(this);
  for (const int baud : kRigBauds) {
    rigBaudBox_->addItem(baud == 0 ? QStringLiteral("по умолчанию") : QString::number(baud), baud);
  }
  rigNote_ = new QLabel(this);
  rigNote_->setWordWrap(true);

  portBox_ = new QComboBox(this);
  portBox_->setEditable(true);
  for (const PortChoice& port : ports) {
    const QString device = QString::fromStdString(port.device);
    portBox_->addItem(QString::fromStdString(port.label),
                      port.kind == PortChoice::Kind::Serial ? kSerialPrefix + device : device);
  }
  portBox_->addItem(QStringLiteral("Петля: станция слышит себя (loopback)"), kLoopback);
  portBox_->addItem(QStringLiteral("нет: только прием звука"), QString());

  keyBox_ = new QComboBox(this);
  AddLines(keyBox_, kOutputItems, false);
  pttBox_ = new QComboBox(this);
  AddLines(pttBox_, kOutputItems, true);
  leadSpin_ = new QSpinBox(this);
  tailSpin_ = new QSpinBox(this);
  for (QSpinBox* spin : {leadSpin_, tailSpin_}) {
    spin->setRange(0, kMaxMilliseconds);
    spin->setSuffix(QStringLiteral(" мс"));
  }
  inputBox_ = new QComboBox(this);
  AddLines(inputBox_, kInputItems, false);
  invertBox_ = new QCheckBox(QStringLiteral("Инверсия сигнала"), this);
  frequencyBox_ = new QComboBox(this);
  AddLines(frequencyBox_, kInputItems, true);
  supplyBox_ = new QComboBox(this);
  AddLines(supplyBox_, kOutputItems, true);
  note_ = new QLabel(this);
  note_->setWordWrap(true);

  auto* pitchRow = new QHBoxLayout;
  pitchRow->addWidget(searchPitchBox_);
  pitchRow->addWidget(pitchSpin_);
  pitchRow->addStretch();

  auto* form = new QFormLayout;
  form_ = form;
  form->addRow(QStringLiteral("Прием:"), sourceBox_);
  form->addRow(QStringLiteral("Порт:"), portBox_);
  form->addRow(QStringLiteral("Манипуляция:"), keyBox_);
  form->addRow(QStringLiteral("PTT:"), pttBox_);
  form->addRow(QStringLiteral("PTT до ключа:"), leadSpin_);
  form->addRow(QStringLiteral("PTT после ключа:"), tailSpin_);
  form->addRow(QStringLiteral("Сигнал:"), inputBox_);
  form->addRow(QString(), invertBox_);
  form->addRow(QStringLiteral("Частотомер:"), frequencyBox_);
  form->addRow(QStringLiteral("Питание входа:"), supplyBox_);
  form->addRow(QStringLiteral("Тон:"), pitchRow);
  form->addRow(spectrumView_);
  form->addRow(QStringLiteral("Трансивер (CAT):"), rigAddressEdit_);
  form->addRow(QString(), startRigctldBox_);
  form->addRow(QStringLiteral("Модель:"), rigModelSpin_);
  form->addRow(QStringLiteral("Порт CAT:"), rigDeviceBox_);
  form->addRow(QStringLiteral("Скорость CAT:"), rigBaudBox_);
  form->addRow(rigNote_);
  auto* buttons = new QDialogButtonBox(this);
  chooseButton_ = buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note_);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    emit portChosen(portValue());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(portBox_, &QComboBox::currentTextChanged, this, [this] { UpdateLines(); });
  connect(sourceBox_, &QComboBox::currentIndexChanged, this, [this] {
    UpdateLines();
    RestartMonitor();
  });
  connect(searchPitchBox_, &QCheckBox::toggled, this, [this] {
    UpdateLines();
    restartTimer_.start();
  });
  connect(pitchSpin_, &QSpinBox::valueChanged, this, [this] { restartTimer_.start(); });
  connect(rigAddressEdit_, &QLineEdit::textChanged, this, [this] { UpdateLines(); });
  connect(rigDeviceBox_, &QComboBox::currentTextChanged, this, [this] { UpdateLines(); });
  connect(startRigctldBox_, &QCheckBox::toggled, this, [this](bool on) {
    // rigctld needs a port to listen on: the usual one, unless the operator gave another.
    if (on && rigAddressEdit_->text().trimmed().isEmpty()) rigAddressEdit_->setText(kDefaultRigAddress);
    UpdateLines();
  });
  restartTimer_.setSingleShot(true);
  restartTimer_.setInterval(kRestartMilliseconds);
  connect(&restartTimer_, &QTimer::timeout, this, &PortDialog::RestartMonitor);
  frameTimer_.setInterval(kFrameMilliseconds);
  connect(&frameTimer_, &QTimer::timeout, this, &PortDialog::ShowNewestFrame);
  // The key and the PTT never share a line, nor the signal and the frequency counter: picking
  // one moves the other away.
  // A supply on a line the key or the PTT takes is given up.
  const auto freeSupply = [this] {
    const ModemLine supply = LineOf(supplyBox_);
    if (supply == LineOf(keyBox_) || supply == LineOf(pttBox_)) SelectLine(supplyBox_, ModemLine::None);
  };
  connect(keyBox_, &QComboBox::currentIndexChanged, this, [this, freeSupply] {
    if (LineOf(pttBox_) == LineOf(keyBox_)) SelectLine(pttBox_, OtherOutput(LineOf(keyBox_)));
    freeSupply();
  });
  connect(pttBox_, &QComboBox::currentIndexChanged, this, [this, freeSupply] {
    if (LineOf(pttBox_) == LineOf(keyBox_)) SelectLine(keyBox_, OtherOutput(LineOf(pttBox_)));
    freeSupply();
    UpdateLines();
  });
  connect(supplyBox_, &QComboBox::currentIndexChanged, this, [this] {
    const ModemLine supply = LineOf(supplyBox_);
    if (supply == LineOf(keyBox_)) {
      SelectLine(supplyBox_, ModemLine::None);
    } else if (supply == LineOf(pttBox_)) {
      SelectLine(pttBox_, ModemLine::None);
    }
  });
  connect(inputBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (LineOf(frequencyBox_) == LineOf(inputBox_)) SelectLine(frequencyBox_, ModemLine::None);
  });
  connect(frequencyBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (LineOf(frequencyBox_) == LineOf(inputBox_)) {
      for (const LineItem& item : kInputItems) {
        if (item.line != LineOf(frequencyBox_)) {
          SelectLine(inputBox_, item.line);
          break;
        }
      }
    }
  });
  UpdateLines();
}

bool PortDialog::SerialChosen() const {
  const QString text = portBox_->currentText();
  const int index = portBox_->findText(text);
  const QString value = index >= 0 ? portBox_->itemData(index).toString() : ValueOfTyped(text);
  return value.startsWith(kSerialPrefix);
}

QString PortDialog::SourceValue() const { return sourceBox_->currentData().toString(); }

void PortDialog::setPitchHz(double hz) {
  const bool fixed = hz >= PitchSearch::kLowestPitchHz && hz <= PitchSearch::kHighestPitchHz;
  searchPitchBox_->setChecked(!fixed);
  if (fixed) pitchSpin_->setValue(static_cast<int>(hz));
  UpdateLines();
}

double PortDialog::pitchHz() const { return searchPitchBox_->isChecked() ? 0 : pitchSpin_->value(); }

void PortDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RestartMonitor();
}

void PortDialog::hideEvent(QHideEvent* event) {
  restartTimer_.stop();
  frameTimer_.stop();
  monitor_.reset();
  showingRunning_ = false;
  QDialog::hideEvent(event);
}

void PortDialog::RestartMonitor() {
  restartTimer_.stop();
  frameTimer_.stop();
  monitor_.reset();  // the old input is closed before the new one opens
  showingRunning_ = false;
  if (!isVisible()) return;
  const QString source = SourceValue();
  if (source.isEmpty()) {
    spectrumView_->setMessage(QStringLiteral("Спектр виден, когда прием идет со звукового входа"));
    return;
  }
  showingRunning_ = runningTap_ != nullptr && source == runningInput_;
  if (showingRunning_) {
    SpectrumFrame stale;
    runningTap_->Take(stale);  // from here on only frames made while the dialog is shown
    spectrumView_->setMessage(QStringLiteral("Ждем звук…"));
    frameTimer_.start();
    return;
  }
  ToneDetectorOptions options;
  options.fixedPitchHz = pitchHz();
  const bool recording = source.startsWith(kWavPrefix);
  auto opened =
      recording
          ? SpectrumMonitor::OpenRecording(std::filesystem::path(source.mid(kWavPrefix.size()).toStdString()), options)
          : SpectrumMonitor::OpenInput(source == kAudio ? std::string() : source.mid(kAudioPrefix.size()).toStdString(),
                                       options);
  if (auto* error = std::get_if<std::string>(&opened)) {
    spectrumView_->setMessage(
        (recording ? QStringLiteral("Запись не открыта: ") : QStringLiteral("Нет звукового входа: ")) +
        FromCp1251(*error));
    return;
  }
  monitor_ = std::move(std::get<std::unique_ptr<SpectrumMonitor>>(opened));
  spectrumView_->setMessage(QStringLiteral("Ждем звук…"));
  frameTimer_.start();
}

void PortDialog::ShowNewestFrame() {
  SpectrumFrame frame;
  const bool fresh = showingRunning_ ? runningTap_->Take(frame) : (monitor_ && monitor_->Take(frame));
  if (fresh) spectrumView_->setFrame(frame);
}

void PortDialog::setRunningSpectrum(const QString& input, SpectrumTap* tap) {
  runningInput_ = input;
  runningTap_ = tap;
  if (isVisible()) RestartMonitor();
}

void PortDialog::UpdateLines() {
  const bool serial = SerialChosen();
  for (QWidget* widget :
       std::initializer_list<QWidget*>{keyBox_, pttBox_, inputBox_, invertBox_, frequencyBox_, supplyBox_}) {
    widget->setEnabled(serial);
  }
  const bool ptt = serial && LineOf(pttBox_) != ModemLine::None;
  leadSpin_->setEnabled(ptt);
  tailSpin_->setEnabled(ptt);
  note_->setText(serial ? SerialRightsNote() : QString());
  const bool audio = !SourceValue().isEmpty();
  searchPitchBox_->setEnabled(audio);
  pitchSpin_->setEnabled(audio && !searchPitchBox_->isChecked());
  if (auto* label = qobject_cast<QLabel*>(form_->labelForField(portBox_))) {
    label->setText(audio ? QStringLiteral("Ключ:") : QStringLiteral("Порт:"));
  }
  const bool starting = startRigctldBox_->isChecked();
  rigModelSpin_->setEnabled(starting);
  rigDeviceBox_->setEnabled(starting);
  rigBaudBox_->setEnabled(starting);
  const QString rigError = RigError();
  rigNote_->setText(rigError);
  chooseButton_->setEnabled(!portValue().isEmpty() && rigError.isEmpty());
}

QString PortDialog::RigError() const {
  const QString address = rigAddressText();
  if (address.isEmpty()) {
    return startRigctldBox_->isChecked() ? QStringLiteral("Для rigctld нужен адрес") : QString();
  }
  const RigAddressResult parsed = ParseRigAddressUtf8(address.toStdString());
  if (!parsed.address) return FromCp1251(parsed.error);
  if (!startRigctldBox_->isChecked()) return QString();
  RigctldOptions options = rigctldOptions();
  options.port = parsed.address->port;
  return FromCp1251(RigctldOptionsError(options));
}

void PortDialog::setRig(const QString& address, const RigctldOptions& rigctld, bool startRigctld) {
  rigAddressEdit_->setText(address);
  rigModelSpin_->setValue(rigctld.model);
  const QString device = QString::fromStdString(rigctld.device);
  const int index = rigDeviceBox_->findData(device);
  if (index >= 0) {
    rigDeviceBox_->setCurrentIndex(index);
  } else {
    rigDeviceBox_->setEditText(device);
  }
  const int baudIndex = rigBaudBox_->findData(rigctld.baud);
  if (baudIndex >= 0) {
    rigBaudBox_->setCurrentIndex(baudIndex);
  } else {
    rigBaudBox_->addItem(QString::number(rigctld.baud), rigctld.baud);
    rigBaudBox_->setCurrentIndex(rigBaudBox_->count() - 1);
  }
  startRigctldBox_->setChecked(startRigctld);
  UpdateLines();
}

QString PortDialog::rigAddressText() const { return rigAddressEdit_->text().trimmed(); }

bool PortDialog::startRigctld() const { return startRigctldBox_->isChecked(); }

RigctldOptions PortDialog::rigctldOptions() const {
  RigctldOptions options;
  options.model = rigModelSpin_->value();
  const QString text = rigDeviceBox_->currentText().trimmed();
  const int index = rigDeviceBox_->findText(text);
  options.device = (index >= 0 ? rigDeviceBox_->itemData(index).toString() : text).toStdString();
  options.baud = rigBaudBox_->currentData().toInt();
  return options;
}

void PortDialog::setPortValue(const QString& value) {
  QString keyValue = value;
  QString source;
  const std::string utf8 = value.toStdString();
  if (IsAudioPortName(utf8)) {
    const AudioPortParts parts = SplitAudioPortName(utf8);
    source = QString::fromStdString(std::string(parts.input));
    keyValue = QString::fromStdString(std::string(parts.key));
  }
  int sourceIndex = sourceBox_->findData(source);
  if (sourceIndex < 0) {
    sourceBox_->addItem(SourceLabel(source), source);
    sourceIndex = sourceBox_->count() - 1;
  }
  sourceBox_->setCurrentIndex(sourceIndex);

  QString device = keyValue;
  if (keyValue.startsWith(kSerialPrefix)) {
    const auto parsed = ParseSerialOptions(keyValue.mid(kSerialPrefix.size()).toStdString());
    if (const auto* options = std::get_if<SerialOptions>(&parsed)) {
      device = kSerialPrefix + QString::fromStdString(options->device);
      SelectLine(keyBox_, options->keyLine);
      SelectLine(pttBox_, options->pttLine);
      leadSpin_->setValue(static_cast<int>(options->lead.count()));
      tailSpin_->setValue(static_cast<int>(options->tail.count()));
      SelectLine(inputBox_, options->inputLine);
      invertBox_->setChecked(options->invert);
      SelectLine(frequencyBox_, options->frequencyLine);
      SelectLine(supplyBox_, options->supplyLine);
    }
  }
  const int index = portBox_->findData(device);
  if (index >= 0) {
    portBox_->setCurrentIndex(index);
  } else {
    portBox_->setEditText(device.startsWith(kSerialPrefix) ? device.mid(kSerialPrefix.size()) : device);
  }
  UpdateLines();
}

QString PortDialog::portValue() const {
  const QString source = SourceValue();
  const QString key = KeyValue();
  if (source.isEmpty()) return key;
  if (key.isEmpty()) return source;
  return source + QLatin1Char('+') + key;
}

QString PortDialog::KeyValue() const {
  const QString text = portBox_->currentText();
  const int index = portBox_->findText(text);
  const QString value = index >= 0 ? portBox_->itemData(index).toString() : ValueOfTyped(text);
  if (!value.startsWith(kSerialPrefix)) return value;

  SerialOptions options;
  options.device = value.mid(kSerialPrefix.size()).section(QLatin1Char(','), 0, 0).toStdString();
  options.keyLine = LineOf(keyBox_);
  options.pttLine = LineOf(pttBox_);
  if (options.pttLine != ModemLine::None) {
    options.lead = std::chrono::milliseconds(leadSpin_->value());
    options.tail = std::chrono::milliseconds(tailSpin_->value());
  }
  options.inputLine = LineOf(inputBox_);
  options.invert = invertBox_->isChecked();
  options.frequencyLine = LineOf(frequencyBox_);
  options.supplyLine = LineOf(supplyBox_);
  return kSerialPrefix + QString::fromStdString(FormatSerialOptions(options));
}

}  // namespace didada
