/*
 * Turns a snapshot into the status line: nothing without a rig, the stored reason while connecting
 * or lost, otherwise the frequency and, if known, the mode.
 */
#include "rig/rig_status_text.hpp"

#include <string_view>

#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kRigPrefix = "трансивер: "_w;
constexpr std::string_view kMegahertz = " МГц"_w;
constexpr std::string_view kNotCw = " — не CW"_w;

// hamlib's names of the modes a CW station keys in.
constexpr std::string_view kCwModes[] = {"CW", "CWR"};

}  // namespace

std::string RigStatusText(const RigSnapshot& snapshot) {
  switch (snapshot.state) {
    case RigState::NotConfigured:
      return {};
    case RigState::Connecting:
    case RigState::Lost:
      return snapshot.reason;
    case RigState::Ok:
      break;
  }
  std::string text = std::string(kRigPrefix) + snapshot.frequencyText + std::string(kMegahertz);
  // With no mode known, the remark that it is not CW is left out as well.
  if (snapshot.mode.empty()) return text;
  text += ", " + snapshot.mode;
  for (std::string_view cw : kCwModes) {
    // Whole names are compared: "CW" and "CWR" end here, "USB" goes on to get the suffix.
    if (snapshot.mode == cw) return text;
  }
  return text + std::string(kNotCw);
}

}  // namespace didada
