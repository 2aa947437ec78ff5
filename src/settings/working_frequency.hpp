#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loop/pass_counter.hpp"

namespace didada {

// Level changes of status bit 6 since the last one-second gate: the station loop's own
// take-and-wrap gate count (loop/pass_counter.hpp), counting changes instead of passes.
class FrequencyCounter {
 public:
  // Worker thread, inside the station loop: one atomic increment, nothing else.
  void OnLevelChange() { changes_.Increment(); }
  // GUI thread, at the gate: read and cleared in one atomic step, wrapped to 0 after 9 999 999.
  std::uint64_t TakeCount() { return changes_.Take(); }

 private:
  PassCounter changes_;
};

// The text a journal line carries before " МГц ": the picked band or the measured frequency,
// as the "Авто" check box was last taken over. GUI thread only.
class WorkingFrequency {
 public:
  // The one-second gate: MeasuredFrequency = N / M + F (MHz) with M and F read by
  // TextToReal from the multiplier and intermediate-frequency texts; M = 0 keeps the old value.
  void OnGate(std::uint64_t levelChanges, std::string_view multiplierText, std::string_view intermediateText);
  // A measurement from any source (MHz); nullopt keeps the old value.
  void SetMeasured(std::optional<double> measured);
  // Clicks of "Авто" and the three mode initialisations; until the first, the source is none.
  void TakeOverSource(bool autoChecked);
  // The selected BandList item's text, or none.
  void SelectBand(std::optional<std::string> band);
  // WorkingFrequency (Windows-1251), "" when there is none.
  std::string Text() const;
  std::optional<double> Measured() const { return measured_; }

 private:
  enum class Source { None, List, Measured };
  Source source_ = Source::None;
  std::optional<std::string> band_;
  std::optional<double> measured_;
};

// N / M + F (MHz) with M and F read by TextToReal from the multiplier and intermediate-frequency
// texts; nullopt when M is 0.
std::optional<double> MeasuredFrequency(std::uint64_t levelChanges, std::string_view multiplierText,
                                        std::string_view intermediateText);

// The items of the band list resource, separated by CR LF (a final break is not an item).
std::vector<std::string> ParseBandList(std::string_view resourceText);

}  // namespace didada
