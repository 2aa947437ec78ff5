#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "port/port.hpp"

namespace didada {

// The keying line drives the received-signal line, so the station hears itself: key down
// gives status bit 7 = 0 (signal present), key up bit 7 = 1; every other status bit is 0.
// Starts with the key up. Writing and reading may come from different threads.
class LoopbackPort final : public Port {
 public:
  // Key up at the end too, so that whoever still reads the status sees no signal.
  ~LoopbackPort() override { SetKeyingLine(false); }
  void SetKeyingLine(bool keyDown) override;
  std::optional<std::uint8_t> ReadStatus() override;

 private:
  static constexpr std::uint8_t kKeyUpStatus = 0x80;
  std::atomic<std::uint8_t> status_{kKeyUpStatus};
};

}  // namespace didada
