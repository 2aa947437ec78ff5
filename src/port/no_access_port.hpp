#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "port/open_port.hpp"
#include "port/port.hpp"
#include "port/port_error.hpp"

namespace didada {

// The port the station runs on when the real one could not be opened: the keying line only
// changes the shadow byte and nothing is ever received.
class NoAccessPort final : public Port {
 public:
  explicit NoAccessPort(std::uint8_t shadow = 0) : shadow_(shadow) {}
  ~NoAccessPort() override { SetKeyingLine(false); }

  void SetKeyingLine(bool keyDown) override;

  std::uint8_t DataShadow() const { return shadow_; }

 private:
  std::uint8_t shadow_;
};

// Bit 7 of a data byte set or cleared, bits 0..6 as they were.
constexpr std::uint8_t WithKeyingBit(std::uint8_t data, bool keyDown) {
  return keyDown ? static_cast<std::uint8_t>(data | 0x80u) : static_cast<std::uint8_t>(data & 0x7Fu);
}

// A backend's opening as the station's result: the opened port, or a port without access for
// the station to run on, with the error.
template <class Backend>
PortOpenResult OpenedOrNoAccess(PortResult<Backend>&& opened) {
  if (opened) return PortOpenResult{std::move(*opened), std::nullopt};
  return PortOpenResult{std::make_unique<NoAccessPort>(), std::move(opened).error()};
}

}  // namespace didada
