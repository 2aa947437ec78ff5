/*
 * Drives a parallel port through ppdev ioctls: the data register carries the keying line and the
 * status register the received signal and the key contacts. Open claims the port and reads the
 * data register once; later writes change the keying bit of that remembered byte, so the other
 * data lines keep their levels. Destruction writes key up while the port is still claimed, since
 * ppdev refuses register access after the release.
 */
#include "port/ppdev_port.hpp"

#include <cerrno>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "port/no_access_port.hpp"
#include "port/system_reason.hpp"
#include "text/cp1251.hpp"

namespace didada {
namespace {

class RealSystem final : public PpdevSystem {
 public:
  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
  int Close(int fd) override { return ::close(fd); }
};

}  // namespace

PpdevSystem& RealPpdevSystem() {
  static RealSystem system;
  return system;
}

PortResult<PpdevPort> PpdevPort::Open(const std::string& device, PpdevSystem& system, PpdevKeyInput keyInput) {
  const auto failure = [&](const char* operation, int errorNumber) {
    return PortError{Utf8ToCp1251Dropping(device), SystemReason(errorNumber, SystemReasonKind::Device),
                     SystemErrorDetail(operation, errorNumber), PortErrorKind::Device, DeviceIsMissing(errorNumber)};
  };

  const int fd = system.Open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return failure("open", errno);

  // errno is taken before the release and close that could overwrite it.
  bool claimed = false;
  // Cleans up after a failed step. PPRELEASE is sent only once PPCLAIM has succeeded; before that
  // there is just the descriptor to close.
  const auto undo = [&](const char* operation) {
    const int errorNumber = errno;
    if (claimed) system.Ioctl(fd, PPRELEASE, nullptr);
    system.Close(fd);
    return failure(operation, errorNumber);
  };
  if (system.Ioctl(fd, PPEXCL, nullptr) < 0) return undo("PPEXCL");
  if (system.Ioctl(fd, PPCLAIM, nullptr) < 0) return undo("PPCLAIM");
  claimed = true;
  unsigned char data = 0;
  if (system.Ioctl(fd, PPRDATA, &data) < 0) return undo("PPRDATA");
  unsigned char status = 0;
  // The value is not used: the read makes a port whose status cannot be read fail here rather than
  // in the first ReadLevels.
  if (system.Ioctl(fd, PPRSTATUS, &status) < 0) return undo("PPRSTATUS");
  // The constructor is private, which std::make_unique could not call.
  return std::unique_ptr<PpdevPort>(new PpdevPort(system, fd, data, keyInput));
}

PpdevPort::PpdevPort(PpdevSystem& system, int fd, std::uint8_t shadow, PpdevKeyInput keyInput)
    : system_(system),
      fd_(fd),
      keyUpData_(WithKeyingBit(shadow, false)),
      shadow_(shadow),
      contactBits_(keyInput == PpdevKeyInput::Paddle    ? kDitContactBit | kDahContactBit
                   : keyInput == PpdevKeyInput::HandKey ? kDitContactBit
                                                        : 0),
      handKey_(keyInput == PpdevKeyInput::HandKey) {}

PpdevPort::~PpdevPort() {
  SetKeyingLine(false);
  system_.Ioctl(fd_, PPRELEASE, nullptr);
  system_.Close(fd_);
}

void PpdevPort::SetKeyingLine(bool keyDown) {
  shadow_ = WithKeyingBit(shadow_, keyDown);
  unsigned char data = shadow_;
  // A failed write has nowhere to be reported from the worker; the next unit writes again.
  system_.Ioctl(fd_, PPWDATA, &data);
}

// Leaves shadow_ alone, so DataShadow may still show the key down afterwards.
void PpdevPort::ReleaseKeyNow() noexcept {
  unsigned char data = keyUpData_;
  system_.Ioctl(fd_, PPWDATA, &data);
}

std::optional<LineLevels> PpdevPort::ReadLevels() {
  unsigned char status = 0;
  if (system_.Ioctl(fd_, PPRSTATUS, &status) < 0) return std::nullopt;
  // A contact pulls its pin low: closed reads 0, reported as closed. The hand key is on pin 12.
  LineLevels levels = StatusLevels(status);
  // A pin not wired to a contact is never closed, so with no key input both results are false
  // whatever the status bits say.
  const auto closed = [&](std::uint8_t bit) { return (contactBits_ & bit) != 0 && (status & bit) == 0; };
  const bool pin12 = closed(kDitContactBit);
  // Pin 12 is shared: handKey_ decides whether its contact counts as a dit or as the straight key,
  // never both.
  levels.dit = pin12 && !handKey_;
  levels.handKey = pin12 && handKey_;
  levels.dah = closed(kDahContactBit);
  return levels;
}

}  // namespace didada
