#pragma once

#include <array>
#include <cstddef>

#include <QString>
#include <QWidget>

#include "settings/station_settings.hpp"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace didada {

// The settings window "Начальные установки": a view of StationSettings. Every edit shows
// its field's text; what the operator types goes to the model at once (there is no cancel),
// and a text the model changes (a refused keystroke, a load) comes back into the edit.
// Created hidden and never destroyed while the station runs; shown and hidden by the
// alternating flag that "Установки" and "Скрыть" share. GUI thread only.
class SettingsDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kControlCount = 47;

  // Takes over settings.onFieldChanged; onCaptionChanged stays the station's.
  explicit SettingsDialog(StationSettings& settings, QWidget* parent = nullptr);
  ~SettingsDialog() override;

  QLineEdit* fieldEdit(SettingsField field) const;
  QPushButton* hideButton() const { return hideButton_; }
  // Control number row (1..47, the order of the dialog's control table), for tests and tools.
  QWidget* control(int row) const { return controls_.at(static_cast<std::size_t>(row - 1)); }

  // Flips the flag: to shown → shown, raised and activated; to hidden → hidden.
  void toggleVisible();
  bool shownFlag() const { return shown_; }

  // The clock's outputs of one tick, in their order: the Greenwich caption, then the local one.
  void setClockTexts(const QString& greenwich, const QString& local);
  // The Greenwich caption ("Гринвичское время" until the first tick).
  QString greenwichText() const;

 protected:
  // The close box only hides; the flag goes to hidden, so the next "Установки" shows again.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void OnEdited(SettingsField field, const QString& text);
  void ShowFieldText(SettingsField field, const std::string& text);

  StationSettings& settings_;
  std::array<QWidget*, kControlCount> controls_{};
  std::array<QLineEdit*, kSettingsFieldCount> edits_{};
  QLabel* localClock_ = nullptr;
  QLabel* greenwichClock_ = nullptr;
  QPushButton* hideButton_ = nullptr;
  bool shown_ = false;
};

}  // namespace didada
