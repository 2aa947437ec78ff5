#include "ui/port_dialog.hpp"

#include <string>
#include <variant>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "port/serial_options.hpp"

namespace didada {
namespace {

const QString kSerialPrefix = QStringLiteral("serial:");
const QString kLoopback = QStringLiteral("loopback");
constexpr int kMaxMilliseconds = 1000;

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
      text.startsWith(QStringLiteral("replay:")) || text.startsWith(QStringLiteral("/dev/parport"))) {
    return text;
  }
  return kSerialPrefix + text;
}

}  // namespace

PortDialog::PortDialog(const std::vector<PortChoice>& ports, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Порт"));
  portBox_ = new QComboBox(this);
  portBox_->setEditable(true);
  for (const PortChoice& port : ports) {
    const QString device = QString::fromStdString(port.device);
    portBox_->addItem(QString::fromStdString(port.label),
                      port.kind == PortChoice::Kind::Serial ? kSerialPrefix + device : device);
  }
  portBox_->addItem(QStringLiteral("Петля: станция слышит себя (loopback)"), kLoopback);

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

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Порт:"), portBox_);
  form->addRow(QStringLiteral("Манипуляция:"), keyBox_);
  form->addRow(QStringLiteral("PTT:"), pttBox_);
  form->addRow(QStringLiteral("PTT до ключа:"), leadSpin_);
  form->addRow(QStringLiteral("PTT после ключа:"), tailSpin_);
  form->addRow(QStringLiteral("Сигнал:"), inputBox_);
  form->addRow(QString(), invertBox_);
  form->addRow(QStringLiteral("Частотомер:"), frequencyBox_);
  form->addRow(QStringLiteral("Питание входа:"), supplyBox_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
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

void PortDialog::UpdateLines() {
  const bool serial = SerialChosen();
  for (QWidget* widget :
       std::initializer_list<QWidget*>{keyBox_, pttBox_, inputBox_, invertBox_, frequencyBox_, supplyBox_}) {
    widget->setEnabled(serial);
  }
  const bool ptt = serial && LineOf(pttBox_) != ModemLine::None;
  leadSpin_->setEnabled(ptt);
  tailSpin_->setEnabled(ptt);
  note_->setText(serial ? QStringLiteral("Нужны права группы dialout: sudo usermod -aG dialout $USER") : QString());
}

void PortDialog::setPortValue(const QString& value) {
  QString device = value;
  if (value.startsWith(kSerialPrefix)) {
    const auto parsed = ParseSerialOptions(value.mid(kSerialPrefix.size()).toStdString());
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
