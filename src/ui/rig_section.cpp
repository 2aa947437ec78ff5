/*
 * Edits the choice of a rig and keeps the note beneath it up to date. Changes to the widgets lead
 * to Update, which asks the station through controls_ whether the choice stands, shows the answer
 * and emits changed; setRig fills the widgets and ends in the same Update. Messages from the
 * station are converted from Windows-1251 before they are shown.
 */
#include "ui/rig_section.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "ui/qt_text.hpp"

namespace didada {
namespace {

constexpr int kHighestRigModel = 99999;
const QString kDefaultRigAddress = QStringLiteral("127.0.0.1:4532");

// The CAT speeds radios offer, in their menu's order; 0 leaves the model's own default.
constexpr int kRigBauds[] = {0, 4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace

RigSection::RigSection(const std::vector<PortChoice>& ports, PortControls& controls, QWidget* parent)
    : QWidget(parent), controls_(controls) {
  addressEdit_ = new QLineEdit(this);
  addressEdit_->setPlaceholderText(QStringLiteral("нет (адрес rigctld, например ") + kDefaultRigAddress +
                                   QLatin1Char(')'));
  startRigctldBox_ = new QCheckBox(QStringLiteral("запускать rigctld"), this);
  modelSpin_ = new QSpinBox(this);
  modelSpin_->setRange(1, kHighestRigModel);
  modelSpin_->setToolTip(QStringLiteral("Номер модели из rigctl -l; 1 — проба без трансивера"));
  deviceBox_ = new QComboBox(this);
  deviceBox_->setEditable(true);
  for (const PortChoice& port : ports) {
    if (port.kind == PortChoice::Kind::Serial) {
      deviceBox_->addItem(QString::fromStdString(port.label), QString::fromStdString(port.device));
    }
  }
  // Adding the first item to a combo box selects it, so the text is blanked here to begin with no
  // device. The current index can still point at an entry, which is why rigctldOptions goes by the
  // text.
  deviceBox_->setEditText(QString());
  baudBox_ = new QComboBox(this);
  for (const int baud : kRigBauds) {
    baudBox_->addItem(baud == 0 ? QStringLiteral("по умолчанию") : QString::number(baud), baud);
  }
  note_ = new QLabel(this);
  note_->setWordWrap(true);

  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(QStringLiteral("Трансивер (CAT):"), addressEdit_);
  form->addRow(QString(), startRigctldBox_);
  form->addRow(QStringLiteral("Модель:"), modelSpin_);
  form->addRow(QStringLiteral("Порт CAT:"), deviceBox_);
  form->addRow(QStringLiteral("Скорость CAT:"), baudBox_);
  form->addRow(note_);

  // Connected after the boxes are filled, so building them does not trigger Update, which also
  // needs note_ to exist.
  connect(addressEdit_, &QLineEdit::textChanged, this, &RigSection::Update);
  connect(deviceBox_, &QComboBox::currentTextChanged, this, &RigSection::Update);
  connect(modelSpin_, &QSpinBox::valueChanged, this, &RigSection::Update);
  connect(baudBox_, &QComboBox::currentIndexChanged, this, &RigSection::Update);
  connect(startRigctldBox_, &QCheckBox::toggled, this, [this](bool on) {
    // rigctld needs a port to listen on: the usual one, unless the operator gave another.
    if (on && addressEdit_->text().trimmed().isEmpty()) addressEdit_->setText(kDefaultRigAddress);
    Update();
  });
  Update();
}

void RigSection::Update() {
  const bool starting = startRigctldBox_->isChecked();
  modelSpin_->setEnabled(starting);
  deviceBox_->setEnabled(starting);
  baudBox_->setEnabled(starting);
  const QString rigError = error();
  note_->setText(rigError.isEmpty() ? FromCp1251(controls_.RigState()) : rigError);
  emit changed();
}

QString RigSection::error() const {
  const std::optional<std::string> reason = controls_.RigChoiceError(choice());
  return reason ? FromCp1251(*reason) : QString();
}

void RigSection::setRig(const QString& address, const RigctldOptions& rigctld, bool startRigctld) {
  addressEdit_->setText(address);
  modelSpin_->setValue(rigctld.model);
  const QString device = QString::fromStdString(rigctld.device);
  const int index = deviceBox_->findData(device);
  if (index >= 0) {
    deviceBox_->setCurrentIndex(index);
  } else {
    deviceBox_->setEditText(device);
  }
  const int baudIndex = baudBox_->findData(rigctld.baud);
  if (baudIndex >= 0) {
    baudBox_->setCurrentIndex(baudIndex);
  } else {
    // A speed outside kRigBauds is added rather than lost: 2400 becomes an eighth entry at index 7
    // and is selected. A second call finds it by its data and adds no duplicate.
    baudBox_->addItem(QString::number(rigctld.baud), rigctld.baud);
    baudBox_->setCurrentIndex(baudBox_->count() - 1);
  }
  // Set after the address: when the box goes from off to on, the toggled handler fills in
  // kDefaultRigAddress only if it finds the address empty, so a given address survives.
  startRigctldBox_->setChecked(startRigctld);
  // A setter that changes nothing emits no signal, so this call makes sure that the note is
  // refreshed and changed goes out at least once.
  Update();
}

QString RigSection::rigAddressText() const { return addressEdit_->text().trimmed(); }

bool RigSection::startRigctld() const { return startRigctldBox_->isChecked(); }

RigctldOptions RigSection::rigctldOptions() const {
  RigctldOptions options;
  options.model = modelSpin_->value();
  const QString text = deviceBox_->currentText().trimmed();
  // A text equal to a list label yields that entry's device; anything else, such as a typed
  // /dev/ttyACM3, is taken as the device itself.
  const int index = deviceBox_->findText(text);
  options.device = (index >= 0 ? deviceBox_->itemData(index).toString() : text).toStdString();
  options.baud = baudBox_->currentData().toInt();
  return options;
}

RigChoice RigSection::choice() const {
  return RigChoice{rigAddressText().toStdString(), rigctldOptions(), startRigctld()};
}

}  // namespace didada
