#include "port/loopback_port.hpp"

namespace didada {

void LoopbackPort::SetKeyingLine(bool keyDown) {
  status_.store(keyDown ? std::uint8_t{0} : kKeyUpStatus, std::memory_order_relaxed);
}

std::optional<std::uint8_t> LoopbackPort::ReadStatus() { return status_.load(std::memory_order_relaxed); }

}  // namespace didada
