/*
 * Turns a timed station action into its fixed ASCII name; the strings are literals, so the
 * returned pointer stays valid and is not freed.
 */
#include "station/station_schedule.hpp"

namespace didada {

const char* StationActionName(StationAction action) {
  switch (action) {
    case StationAction::LoadSettings:
      return "settings";
    case StationAction::StartLoop:
      return "loop";
    case StationAction::InitialiseModes:
      return "modes";
    case StationAction::SecondGate:
      return "gate";
    case StationAction::StartupText:
      return "startup-text";
    case StationAction::OpenJournal:
      return "journal";
    case StationAction::PollFunctionKeys:
      return "keys";
    case StationAction::ClockTick:
      return "clock";
  }
  // Reached only by a value outside the enumerators; callers get an empty name, not null.
  return "";
}

}  // namespace didada
