#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "port/port.hpp"
#include "port/port_error.hpp"
#include "port/ppdev_key_input.hpp"

namespace didada {

// The system calls of the ppdev backend, behind a seam so that tests can fail them on purpose.
// POSIX conventions: -1 and errno on failure.
class PpdevSystem {
 public:
  virtual ~PpdevSystem() = default;
  virtual int Open(const char* path, int flags) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int Close(int fd) = 0;
};

// The status register as the station reads it: bit 7 (the BUSY line, inverted by the port's
// hardware, so 0 while the signal is present) the received signal, bit 6 (ACK) the frequency
// counter's input.
constexpr LineLevels StatusLevels(std::uint8_t status) {
  return LineLevels{(status & 0x80u) == 0, (status & 0x40u) != 0};
}

// open, ioctl and close of the running system; thread-safe.
PpdevSystem& RealPpdevSystem();

// A parallel port through Linux ppdev, claimed exclusively. Needs read and write access to the
// device (the lp group), never root. At destruction the key is written up, then the port is
// released and closed: a real data register keeps its last value after the process ends.

class PpdevPort final : public Port {
 public:
  // Opens `device` (O_RDWR), PPEXCL, PPCLAIM, reads the data register into the shadow byte and
  // the status register once. The error is a PortError of kind Device.
  static PortResult<PpdevPort> Open(const std::string& device, PpdevSystem& system,
                                    PpdevKeyInput keyInput = PpdevKeyInput::None);

  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  void SetKeyingLine(bool keyDown) override;
  // PPRSTATUS read into the lines (StatusLevels, and the contacts on pins 12 and 13 as opened
  // for); nullopt when the ioctl fails (the port has gone away).
  std::optional<LineLevels> ReadLevels() override;
  bool Polled() const override { return true; }
  // One PPWDATA of the byte as opened with bit 7 clear; reads only what is fixed at opening,
  // so it is safe from a signal handler and from another thread while the worker is stuck.
  void ReleaseKeyNow() noexcept override;

  std::uint8_t DataShadow() const { return shadow_; }

 private:
  PpdevPort(PpdevSystem& system, int fd, std::uint8_t shadow, PpdevKeyInput keyInput);

  PpdevSystem& system_;
  const int fd_;
  const std::uint8_t keyUpData_;    // bits 0..6 as read at opening, bit 7 clear
  std::uint8_t shadow_;             // bits 0..6 as read at opening; bit 7 the keying line
  const std::uint8_t contactBits_;  // the status bits wired to contacts: read low = closed
  const bool handKey_;              // pin 12 is a straight key, reported as kHandKeyBit
};

}  // namespace didada
