/*
 * Builds the port form and converts between its controls and a single port value string.
 * setPortValue spreads such a string over the source, port and line boxes, and portValue joins
 * their state back into one. In between, changes to the choices end in UpdateLines, which enables
 * what applies, shows a note and decides whether the choice may be accepted. Accepting emits the
 * value, hands it to the port controls with the pitch and the rig choice, and then closes the
 * dialog.
 */
#include "ui/port_dialog.hpp"

#include <algorithm>
#include <grp.h>
#include <string>
#include <unistd.h>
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

#include "port/port_spec.hpp"
#include "port/serial_options.hpp"
#include "ui/qt_text.hpp"
#include "ui/rig_section.hpp"
#include "ui/spectrum_panel.hpp"

namespace didada {
namespace {

// Marks a serial device in the port list's item data and in port values; SerialChosen and KeyValue
// test for it to decide whether the line boxes count.
const QString kSerialPrefix = QStringLiteral("serial:");
const QString kLoopback = QStringLiteral("loopback");
const QString kAudio = QStringLiteral("audio");
const QString kAudioPrefix = QStringLiteral("audio:");
constexpr int kMaxMilliseconds = 1000;
constexpr int kDefaultPitchHz = 650;

struct LineItem {
  const char* text;
  ModemLine line;
};

constexpr LineItem kOutputItems[] = {{"DTR", ModemLine::Dtr}, {"RTS", ModemLine::Rts}};
constexpr LineItem kInputItems[] = {{"CTS", ModemLine::Cts}, {"DSR", ModemLine::Dsr}, {"DCD", ModemLine::Dcd}};

// The line is stored as the item's data, so LineOf and SelectLine do not depend on the captions or
// their order. "нет" goes in first and so is the current item of a newly filled box: optional
// lines start unassigned.
template <std::size_t N>
void AddLines(QComboBox* box, const LineItem (&items)[N], bool withNone) {
  if (withNone) box->addItem(QStringLiteral("нет"), static_cast<int>(ModemLine::None));
  for (const LineItem& item : items) box->addItem(QString::fromLatin1(item.text), static_cast<int>(item.line));
}

ModemLine LineOf(const QComboBox* box) { return static_cast<ModemLine>(box->currentData().toInt()); }

// A line the box does not offer leaves the selection as it was, for example None for the key box,
// which has no "нет" item.
void SelectLine(QComboBox* box, ModemLine line) {
  const int index = box->findData(static_cast<int>(line));
  if (index >= 0) box->setCurrentIndex(index);
}

// A port typed in by hand: a value of the port grammar as it is, except that a bare path that
// is not a parallel port's name is a serial port's (a tty is what operators type); anything
// else is taken as a serial device too.
QString ValueOfTyped(const QString& text) {
  // Empty text stays empty; with the prefix added it would count as a serial port without a
  // device.
  if (text.isEmpty()) return text;
  const auto chosen = ParsePortSpec(text.toStdString());
  if (chosen && !(chosen->line && chosen->line->kind == LinePortKind::Parallel &&
                  !text.startsWith(QStringLiteral("/dev/parport")))) {
    return text;
  }
  return kSerialPrefix + text;
}

// The source box's label for an input value ("audio", "audio:NAME", "wav:FILE").
QString SourceLabel(const QString& input) {
  // An input that does not parse, or has no sound part, is shown as it stands.
  const auto chosen = ParsePortSpec(input.toStdString());
  if (!chosen || !chosen->sound) return input;
  return FromCp1251(SoundSpecLabel(*chosen->sound));
}

// The advice to join the dialout group, for an operator who is not in it: root and members
// have the rights already.
QString SerialRightsNote() {
  if (::geteuid() == 0) return QString();
  // Where the system has no such group there is nothing to join, so no advice is given.
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) return QString();
  // The first call only asks for the number of groups, the second fills the list. A failure
  // returns -1, which max turns into an empty list instead of a huge size.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  // The effective group is compared separately because getgroups need not include it in its list.
  if (::getegid() == dialout->gr_gid || std::find(groups.begin(), groups.end(), dialout->gr_gid) != groups.end()) {
    return QString();
  }
  return QStringLiteral("Нужны права группы dialout: sudo usermod -aG dialout $USER, затем войти в систему заново");
}

}  // namespace

// The child widgets need no deletion here: Qt destroys them with the dialog, their parent.
PortDialog::~PortDialog() = default;

// The signals are connected only after all the boxes are filled, because UpdateLines reads nearly
// all of them and must not run while some are still missing.
PortDialog::PortDialog(const std::vector<PortChoice>& ports, PortControls& controls, QWidget* parent)
    : QDialog(parent), controls_(controls) {
  setWindowTitle(QStringLiteral("Порт"));
  sourceBox_ = new QComboBox(this);
  // Empty data means that no sound source is used: portValue then consists of the port part alone.
  sourceBox_->addItem(QStringLiteral("линия сигнала порта"), QString());
  sourceBox_->addItem(SourceLabel(kAudio), kAudio);
  for (const AudioInputChoice& input : controls_.AudioInputs()) {
    const QString name = QString::fromStdString(input.name);
    sourceBox_->addItem(SourceLabel(kAudioPrefix + name), kAudioPrefix + name);
  }
  searchPitchBox_ = new QCheckBox(QStringLiteral("искать (300–1200 Гц)"), this);
  searchPitchBox_->setChecked(true);
  pitchSpin_ = new QSpinBox(this);
  pitchSpin_->setRange(static_cast<int>(PortControls::kLowestPitchHz), static_cast<int>(PortControls::kHighestPitchHz));
  pitchSpin_->setSingleStep(10);
  pitchSpin_->setSuffix(QStringLiteral(" Гц"));
  pitchSpin_->setValue(kDefaultPitchHz);
  spectrum_ = new SpectrumPanel(controls_, this);
  rig_ = new RigSection(ports, controls_, this);

  portBox_ = new QComboBox(this);
  // Editable, so a device missing from the list can be typed. The current index may then still
  // point at an earlier item, which is why the port is looked up by its text.
  portBox_->setEditable(true);
  for (const PortChoice& port : ports) {
    const QString device = QString::fromStdString(port.device);
    // The data holds the device without line options; setPortValue relies on this when it searches
    // for a device.
    portBox_->addItem(QString::fromStdString(port.label),
                      port.kind == PortChoice::Kind::Serial ? kSerialPrefix + device : device);
  }
  portBox_->addItem(QStringLiteral("Петля: станция слышит себя (loopback)"), kLoopback);
  // Empty data means no port at all. Together with an empty source the whole value is empty, and
  // "Выбрать" is disabled.
  portBox_->addItem(QStringLiteral("нет: только прием звука"), QString());

  keyBox_ = new QComboBox(this);
  // The key line and the input line get no "нет": a serial port value has both assigned.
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
  ditBox_ = new QComboBox(this);
  AddLines(ditBox_, kInputItems, true);
  dahBox_ = new QComboBox(this);
  AddLines(dahBox_, kInputItems, true);
  handKeyBox_ = new QComboBox(this);
  AddLines(handKeyBox_, kInputItems, true);
  paddleInvertBox_ = new QCheckBox(QStringLiteral("Инверсия контактов ключа"), this);
  note_ = new QLabel(this);
  note_->setWordWrap(true);

  auto* pitchRow = new QHBoxLayout;
  pitchRow->addWidget(searchPitchBox_);
  pitchRow->addWidget(pitchSpin_);
  pitchRow->addStretch();

  auto* form = new QFormLayout;
  // Kept so that UpdateLines can find and reword the label of the port row.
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
  form->addRow(QStringLiteral("Манипулятор, точки:"), ditBox_);
  form->addRow(QStringLiteral("Манипулятор, тире:"), dahBox_);
  form->addRow(QStringLiteral("Ключ (прямой):"), handKeyBox_);
  form->addRow(QString(), paddleInvertBox_);
  form->addRow(QStringLiteral("Тон:"), pitchRow);
  form->addRow(spectrum_);
  form->addRow(rig_);
  auto* buttons = new QDialogButtonBox(this);
  chooseButton_ = buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note_);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // Read once, so that the signal's receivers and ChangePort get the same value. The signal goes
    // out before the port is changed.
    const QString value = portValue();
    emit portChosen(value);
    controls_.ChangePort(value.toStdString(), pitchHz(), rig_->choice());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The text signal covers both picking from the list and typing; an index signal would miss typed
  // devices.
  connect(portBox_, &QComboBox::currentTextChanged, this, [this] { UpdateLines(); });
  connect(sourceBox_, &QComboBox::currentIndexChanged, this, [this] { UpdateLines(); });
  connect(searchPitchBox_, &QCheckBox::toggled, this, [this] { UpdateLines(); });
  // The pitch number affects neither the enabled controls nor the port value, so refreshing the
  // spectrum is enough.
  connect(pitchSpin_, &QSpinBox::valueChanged, this, [this] { UpdateSpectrum(); });
  connect(rig_, &RigSection::changed, this, [this] { UpdateLines(); });
  // Whatever line is picked stays as picked; a mapping that puts two functions on one line is
  // shown with its reason and cannot be chosen.
  for (QComboBox* box : LineBoxes()) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateLines(); });
  }
  connect(paddleInvertBox_, &QCheckBox::toggled, this, [this] { UpdateLines(); });
  // Brings the enabled states, the note and the button in line with the initial choices, since no
  // signal has done so yet.
  UpdateLines();
}

// Text equal to a list caption stands for that item's data; any other text is treated as typed.
// KeyValue resolves the port the same way, and the two must agree, or the line boxes would be
// disabled while their lines still went into the value.
bool PortDialog::SerialChosen() const {
  const QString text = portBox_->currentText();
  const int index = portBox_->findText(text);
  const QString value = index >= 0 ? portBox_->itemData(index).toString() : ValueOfTyped(text);
  return value.startsWith(kSerialPrefix);
}

QString PortDialog::SourceValue() const { return sourceBox_->currentData().toString(); }

// A pitch outside the allowed range, such as the 0 that pitchHz returns for searching, turns the
// search on and leaves the number alone. Fractions are cut off: 650.7 becomes 650.
void PortDialog::setPitchHz(double hz) {
  const bool fixed = hz >= PortControls::kLowestPitchHz && hz <= PortControls::kHighestPitchHz;
  searchPitchBox_->setChecked(!fixed);
  if (fixed) pitchSpin_->setValue(static_cast<int>(hz));
  UpdateLines();
}

// 0 stands for searching, whatever number the disabled box still shows.
double PortDialog::pitchHz() const { return searchPitchBox_->isChecked() ? 0 : pitchSpin_->value(); }

// Without a sound source the panel is given an empty one, together with the current pitch.
void PortDialog::UpdateSpectrum() {
  std::optional<SoundSpec> sound;
  if (const QString source = SourceValue(); !source.isEmpty()) {
    if (const auto chosen = ParsePortSpec(source.toStdString()); chosen && chosen->sound) sound = chosen->sound;
  }
  spectrum_->setSource(sound, pitchHz());
}

SpectrumView* PortDialog::spectrumView() const { return spectrum_->view(); }
QLineEdit* PortDialog::rigAddressEdit() const { return rig_->addressEdit(); }
QCheckBox* PortDialog::startRigctldBox() const { return rig_->startRigctldBox(); }
QSpinBox* PortDialog::rigModelSpin() const { return rig_->modelSpin(); }
QComboBox* PortDialog::rigDeviceBox() const { return rig_->deviceBox(); }
QComboBox* PortDialog::rigBaudBox() const { return rig_->baudBox(); }

// The boxes that are connected to UpdateLines and enabled only for a serial port. A new line box
// belongs here as well as in ChosenLines and setPortValue.
std::vector<QComboBox*> PortDialog::LineBoxes() const {
  return {keyBox_, pttBox_, inputBox_, frequencyBox_, supplyBox_, ditBox_, dahBox_, handKeyBox_};
}

// Collects the line settings only; the device is left for KeyValue to fill in.
SerialOptions PortDialog::ChosenLines() const {
  SerialOptions options;
  options.keyLine = LineOf(keyBox_);
  options.pttLine = LineOf(pttBox_);
  // Without a PTT line the delays keep their defaults, so numbers left in the disabled boxes do
  // not reach the port value.
  if (options.pttLine != ModemLine::None) {
    options.lead = std::chrono::milliseconds(leadSpin_->value());
    options.tail = std::chrono::milliseconds(tailSpin_->value());
  }
  options.inputLine = LineOf(inputBox_);
  options.invert = invertBox_->isChecked();
  options.frequencyLine = LineOf(frequencyBox_);
  options.supplyLine = LineOf(supplyBox_);
  options.ditLine = LineOf(ditBox_);
  options.dahLine = LineOf(dahBox_);
  options.handKeyLine = LineOf(handKeyBox_);
  options.paddleInvert = paddleInvertBox_->isChecked();
  return options;
}

// Gives the reason why the mapping is not allowed, or empty text. Output lines are checked first,
// so an input clash shows only once the outputs are in order. For other ports the line boxes have
// no effect and are not checked.
QString PortDialog::LineClash() const {
  if (!SerialChosen()) return QString();
  const SerialOptions options = ChosenLines();
  std::string_view clash = OutputLineClash(options);
  if (clash.empty()) clash = InputLineClash(options);
  return FromCp1251(clash);
}

// Changes no selection or number, only enabled states and texts, so it does not set off the
// signals that call it.
void PortDialog::UpdateLines() {
  const bool serial = SerialChosen();
  for (QWidget* widget : LineBoxes()) widget->setEnabled(serial);
  invertBox_->setEnabled(serial);
  paddleInvertBox_->setEnabled(serial);
  const bool ptt = serial && LineOf(pttBox_) != ModemLine::None;
  leadSpin_->setEnabled(ptt);
  tailSpin_->setEnabled(ptt);
  const QString clash = LineClash();
  // A clash takes precedence over the advice on rights, because it is what blocks the choice.
  note_->setText(!clash.isEmpty() ? clash : serial ? SerialRightsNote() : QString());
  const bool audio = !SourceValue().isEmpty();
  searchPitchBox_->setEnabled(audio);
  pitchSpin_->setEnabled(audio && !searchPitchBox_->isChecked());
  // With a sound source the port is there for keying only, and its label says so.
  if (auto* label = qobject_cast<QLabel*>(form_->labelForField(portBox_))) {
    label->setText(audio ? QStringLiteral("Ключ:") : QStringLiteral("Порт:"));
  }
  chooseButton_->setEnabled(!portValue().isEmpty() && clash.isEmpty() && rig_->error().isEmpty());
  UpdateSpectrum();
}

void PortDialog::setRig(const QString& address, const RigctldOptions& rigctld, bool startRigctld) {
  rig_->setRig(address, rigctld, startRigctld);
}

QString PortDialog::rigAddressText() const { return rig_->rigAddressText(); }

bool PortDialog::startRigctld() const { return rig_->startRigctld(); }

RigctldOptions PortDialog::rigctldOptions() const { return rig_->rigctldOptions(); }

// Splits the value into a sound source and a port part. "audio+loopback" selects the sound source
// and the loopback item; "audio" alone leaves the port part empty, which selects the "нет" item; a
// value without sound selects the first source.
void PortDialog::setPortValue(const QString& value) {
  QString keyValue = value;
  QString source;
  if (auto chosen = ParsePortSpec(value.toStdString()); chosen && chosen->sound) {
    source = QString::fromStdString(FormatSoundSpec(*chosen->sound));
    keyValue = chosen->line ? QString::fromStdString(FormatLinePortSpec(*chosen->line)) : QString();
  }
  int sourceIndex = sourceBox_->findData(source);
  // A source not in the list, such as a file or a sound input that is absent now, is added so that
  // the value is kept.
  if (sourceIndex < 0) {
    sourceBox_->addItem(SourceLabel(source), source);
    sourceIndex = sourceBox_->count() - 1;
  }
  sourceBox_->setCurrentIndex(sourceIndex);

  QString device = keyValue;
  if (keyValue.startsWith(kSerialPrefix)) {
    // If the options do not parse, the line boxes keep their state and the text after the prefix
    // goes into the edit field unchanged.
    const auto parsed = ParseSerialOptions(keyValue.mid(kSerialPrefix.size()).toStdString());
    if (const SerialOptions* options = parsed ? &*parsed : nullptr) {
      device = kSerialPrefix + QString::fromStdString(options->device);
      SelectLine(keyBox_, options->keyLine);
      SelectLine(pttBox_, options->pttLine);
      leadSpin_->setValue(static_cast<int>(options->lead.count()));
      tailSpin_->setValue(static_cast<int>(options->tail.count()));
      SelectLine(inputBox_, options->inputLine);
      invertBox_->setChecked(options->invert);
      SelectLine(frequencyBox_, options->frequencyLine);
      SelectLine(supplyBox_, options->supplyLine);
      SelectLine(ditBox_, options->ditLine);
      SelectLine(dahBox_, options->dahLine);
      SelectLine(handKeyBox_, options->handKeyLine);
      paddleInvertBox_->setChecked(options->paddleInvert);
    }
  }
  const int index = portBox_->findData(device);
  if (index >= 0) {
    portBox_->setCurrentIndex(index);
  } else {
    // An unlisted serial device is shown as an operator would type it: "serial:/dev/ttyUSB7"
    // appears as "/dev/ttyUSB7", and ValueOfTyped puts the prefix back when the value is read.
    portBox_->setEditText(device.startsWith(kSerialPrefix) ? device.mid(kSerialPrefix.size()) : device);
  }
  // Needed even after the setters above, since they emit nothing when the new state equals the old
  // one.
  UpdateLines();
}

// With source "audio" and port "loopback" the result is "audio+loopback"; if one part is empty the
// other stands alone without the plus sign, and if both are empty so is the result.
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

  SerialOptions options = ChosenLines();
  // Only the part before the first comma is the device. Options typed after it are dropped in
  // favour of the boxes: "/dev/ttyS0,x" gives the device "/dev/ttyS0" with the lines chosen in the
  // form.
  options.device = value.mid(kSerialPrefix.size()).section(QLatin1Char(','), 0, 0).toStdString();
  return kSerialPrefix + QString::fromStdString(FormatSerialOptions(options));
}

}  // namespace didada
