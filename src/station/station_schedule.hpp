#pragma once

#include <cstddef>

namespace didada {

// The station's timed actions after start, as the GUI's timers run them.
enum class StationAction {
  LoadSettings,
  StartLoop,
  InitialiseModes,
  SecondGate,
  StartupText,
  OpenJournal,
  PollFunctionKeys,
  ClockTick,
};

struct StationTimerRow {
  StationAction action;
  int firstMs;  // after start
  int periodMs;
  int firings;  // 0: for as long as the station runs
};

// In the order the timers are started: timers due at the same moment fire in this order.
inline constexpr StationTimerRow kStationTimers[] = {
    {StationAction::LoadSettings, 10, 0, 1},
    {StationAction::StartLoop, 100, 0, 1},
    {StationAction::InitialiseModes, 350, 350, 3},
    {StationAction::SecondGate, 1000, 1000, 0},
    {StationAction::StartupText, 1300, 0, 1},
    {StationAction::OpenJournal, 2600, 0, 1},
    {StationAction::PollFunctionKeys, 33, 33, 0},
    // The settings dialog's clock runs from start, shown or hidden.
    {StationAction::ClockTick, 1000, 1000, 0},
};

// ASCII names, for tests and for the start-up observer.
const char* StationActionName(StationAction action);

}  // namespace didada
