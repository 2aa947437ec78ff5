#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "port/port.hpp"

namespace didada {

// The keying line drives the received-signal line, so the station hears itself: key down is
// a signal present, key up none; the frequency counter's line stays low. Starts with the key
// up. Nothing is polled: each key write is an input change, timed just after the pass that
// wrote it, so the loop hears it at the next pass. Worker thread only, like every port call.
class LoopbackPort final : public Port {
 public:
  void SetKeyingLine(bool keyDown) override;
  void OnLoopStart(std::chrono::steady_clock::time_point start) override;
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override;
  std::int64_t OnPassTime(std::int64_t passTimeNs) override;

  // The received line as the loop will hear it once every change is taken.
  bool SignalPresent() const { return down_; }

 private:
  bool down_ = false;
  std::int64_t startNs_ = 0;
  std::int64_t passNs_ = 0;  // the pass being run; a key written now is heard after it
  std::optional<TimedLevels> change_;
  bool idleSent_ = false;  // the first level, key up, handed over at the start
};

}  // namespace didada
