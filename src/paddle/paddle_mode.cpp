/*
 * One table serves both directions, so parsing and naming cannot disagree. A mode without a row
 * here gets an empty name and cannot be parsed; matching is exact, so "Bug" gives nullopt.
 */
#include "paddle/paddle_mode.hpp"

namespace didada {
namespace {

struct ModeName {
  std::string_view name;
  PaddleMode mode;
};

constexpr ModeName kModeNames[] = {
    {"iambic-a", PaddleMode::IambicA}, {"iambic-b", PaddleMode::IambicB},  {"ultimatic", PaddleMode::Ultimatic},
    {"bug", PaddleMode::Bug},          {"straight", PaddleMode::Straight},
};

}  // namespace

std::optional<PaddleMode> ParsePaddleMode(std::string_view name) {
  for (const ModeName& row : kModeNames) {
    if (row.name == name) return row.mode;
  }
  return std::nullopt;
}

std::string_view PaddleModeName(PaddleMode mode) {
  for (const ModeName& row : kModeNames) {
    if (row.mode == mode) return row.name;
  }
  return {};
}

}  // namespace didada
