/*
 * Works out the working frequency and gives it as text. A gate's count becomes a value in MHz that
 * SetMeasured keeps, a picked band is kept beside it, and source_ decides which of the two Text
 * returns.
 */
#include "settings/working_frequency.hpp"

#include "files/data_files.hpp"
#include "text/number.hpp"

namespace didada {
std::optional<double> MeasuredFrequency(std::uint64_t levelChanges, std::string_view multiplierText,
                                        std::string_view intermediateText) {
  const double multiplier = TextToReal(multiplierText);
  // Stops a division by zero; SetMeasured then leaves the last value standing.
  if (multiplier == 0.0) return std::nullopt;
  // With 7000 changes, a multiplier of 1000 and an intermediate frequency of 0.5 the result is
  // 7.5.
  return static_cast<double>(levelChanges) / multiplier + TextToReal(intermediateText);
}

void WorkingFrequency::OnGate(std::uint64_t levelChanges, std::string_view multiplierText,
                              std::string_view intermediateText) {
  SetMeasured(MeasuredFrequency(levelChanges, multiplierText, intermediateText));
}

void WorkingFrequency::SetMeasured(std::optional<double> measured) {
  if (measured) measured_ = measured;
}

void WorkingFrequency::TakeOverSource(bool autoChecked) { source_ = autoChecked ? Source::Measured : Source::List; }

void WorkingFrequency::SelectBand(std::optional<std::string> band) { band_ = std::move(band); }

std::string WorkingFrequency::Text() const {
  switch (source_) {
    case Source::List:
      return band_.value_or(std::string());
    case Source::Measured:
      return measured_ ? RealToText(*measured_) : std::string();
    case Source::None:
      break;
  }
  return {};
}

std::vector<std::string> ParseBandList(std::string_view resourceText) { return SplitFileLines(resourceText); }

}  // namespace didada
