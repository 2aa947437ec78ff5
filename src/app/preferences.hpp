#pragma once

#include <optional>
#include <string>

#include <QSettings>
#include <QString>

namespace didada {

// What the station remembers beyond its own two files: the chosen port (the --port value,
// with its line mapping). Kept in the platform's configuration folder through QSettings,
// ~/.config/didada/didada.conf, never in the station's settings file, whose format stays as
// it is. GUI thread only.
class Preferences {
 public:
  Preferences();
  // Another file, for tests.
  explicit Preferences(const QString& file);

  // The remembered port, nullopt when none was chosen yet. UTF-8.
  std::optional<std::string> port() const;
  // Remembers `value` and writes the file at once, so a crash does not lose the choice.
  void setPort(const std::string& value);

  QString fileName() const { return settings_.fileName(); }

 private:
  QSettings settings_;
};

// The port of this run: the --port value when one was given (for this run only), else the
// remembered one, else the first parallel port.
std::string StartupPort(const std::optional<std::string>& commandLinePort, const Preferences& preferences);

}  // namespace didada
