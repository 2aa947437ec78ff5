#include "app/preferences.hpp"

namespace didada {
namespace {

const QString kPortKey = QStringLiteral("port/value");
constexpr const char* kDefaultPort = "/dev/parport0";

}  // namespace

Preferences::Preferences()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("didada"), QStringLiteral("didada")) {}

Preferences::Preferences(const QString& file) : settings_(file, QSettings::IniFormat) {}

std::optional<std::string> Preferences::port() const {
  const QString value = settings_.value(kPortKey).toString();
  if (value.isEmpty()) return std::nullopt;
  return value.toStdString();
}

void Preferences::setPort(const std::string& value) {
  settings_.setValue(kPortKey, QString::fromStdString(value));
  settings_.sync();
}

std::string StartupPort(const std::optional<std::string>& commandLinePort, const Preferences& preferences) {
  if (commandLinePort) return *commandLinePort;
  return preferences.port().value_or(kDefaultPort);
}

}  // namespace didada
