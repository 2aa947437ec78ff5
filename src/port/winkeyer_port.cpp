#include "port/winkeyer_port.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "port/winkeyer_text.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

// Host commands.
constexpr char kAdmin = 0x00;
constexpr char kAdminHostOpen = 0x02;
constexpr char kAdminHostClose = 0x03;
constexpr char kAdminEcho = 0x04;
constexpr char kSpeed = 0x02;
constexpr char kWeight = 0x03;
constexpr char kPttLeadTail = 0x04;
constexpr char kSpeedPot = 0x05;
constexpr char kClear = 0x0A;
constexpr char kTune = 0x0B;
constexpr char kMode = 0x0E;
constexpr char kFarnsworth = 0x0D;   // nn: the overall speed, 10..99 WPM
constexpr char kSwitchpoint = 0x12;  // nn: percent of an element, 10..90
constexpr char kDahRatio = 0x17;     // nn: 50 is 1:3, the dah 3·nn/50 dits, 33..66
constexpr char kKeyBuffered = 0x19;  // key down for nn seconds, in buffer order
// Mode: paddle echo on, iambic B (bits 5-4 = 00), the rest off.
constexpr char kModePaddleEcho = 0x40;
constexpr char kModeSwap = 0x08;
constexpr int kModeKeyShift = 4;  // bits 5-4: 00 iambic B, 01 iambic A, 10 ultimatic, 11 bug
constexpr unsigned char kEchoProbe = 0xF1;
// Status bits of a 110xxxxx byte.
constexpr unsigned char kStatusBufferFull = 0x01;  // the buffer is two-thirds full (XOFF)
constexpr unsigned char kStatusBreakIn = 0x02;     // the paddle is in use; the buffer was cleared

// Buffer bytes sent between two looks at the keyer's answers: its XOFF comes at two-thirds of
// 128 bytes, so a few bytes still on the wire never overrun it.
constexpr std::size_t kChunk = 8;
constexpr int kAnswerMs = 1000;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd writable{fd, POLLOUT, 0};
      poll(&writable, 1, kAnswerMs);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One byte from the keyer within kAnswerMs, nullopt without one.
std::optional<unsigned char> ReadAnswer(int fd) {
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, kAnswerMs) != 1) return std::nullopt;
  unsigned char byte = 0;
  if (read(fd, &byte, 1) != 1) return std::nullopt;
  return byte;
}

PortError OpenError(const std::string& device, std::string_view reason, const std::string& detail = {}) {
  return PortError{Utf8ToCp1251Dropping(device), std::string(reason), Utf8ToCp1251Dropping(detail),
                   PortErrorKind::SerialDevice};
}

}  // namespace

PortResult<WinKeyerPort> WinKeyerPort::Open(const std::string& device) {
  if (device.empty()) return OpenError(device, "не указано устройство: нужно winkeyer:УСТРОЙСТВО"_w);
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenError(device, "порт не открывается"_w, std::strerror(errno));
  const auto fail = [&](std::string_view reason, const std::string& detail = {}) {
    close(fd);
    return OpenError(device, reason, detail);
  };
  termios line{};
  if (tcgetattr(fd, &line) != 0) return fail("это не последовательный порт"_w, std::strerror(errno));
  cfmakeraw(&line);
  cfsetispeed(&line, B1200);
  cfsetospeed(&line, B1200);
  line.c_cflag |= CSTOPB | CLOCAL | CREAD;
  line.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | PARENB);
  if (tcsetattr(fd, TCSANOW, &line) != 0) return fail("скорость 1200 не устанавливается"_w, std::strerror(errno));
  // DTR high powers keyers that live on it, RTS low; a line without modem lines (a pty, some
  // adapters) works without them.
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &dtr);
  ioctl(fd, TIOCMBIC, &rts);
  tcflush(fd, TCIOFLUSH);

  if (!WriteAll(fd, std::string{kAdmin, kAdminEcho, static_cast<char>(kEchoProbe)}) || ReadAnswer(fd) != kEchoProbe)
    return fail("WinKeyer не отвечает на проверку связи"_w);
  if (!WriteAll(fd, std::string{kAdmin, kAdminHostOpen})) return fail("WinKeyer не открывается"_w);
  const std::optional<unsigned char> version = ReadAnswer(fd);
  if (!version) return fail("WinKeyer не сообщил версию"_w);
  const std::string setup{kMode,
                          kModePaddleEcho,
                          kSpeedPot,
                          static_cast<char>(kPotMinWpm),
                          static_cast<char>(kPotRangeWpm),
                          0,
                          kWeight,
                          50,
                          kPttLeadTail,
                          0,
                          0};
  if (!WriteAll(fd, setup)) return fail("WinKeyer не принимает настройку"_w, std::strerror(errno));

  const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) return fail("нет eventfd"_w, std::strerror(errno));
  return std::unique_ptr<WinKeyerPort>(new WinKeyerPort(fd, wakeFd, *version));
}

WinKeyerPort::WinKeyerPort(int fd, int wakeFd, int version)
    : fd_(fd), wakeFd_(wakeFd), version_(version), thread_([this](std::stop_token stop) { Run(stop); }) {}

WinKeyerPort::~WinKeyerPort() {
  thread_.request_stop();
  Wake();
  thread_.join();
  // Whatever is still in its buffer is not keyed after the station has gone.
  WriteAll(fd_, std::string{kClear, kAdmin, kAdminHostClose});
  tcdrain(fd_);
  close(wakeFd_);
  close(fd_);
}

void WinKeyerPort::ReleaseKeyNow() noexcept {
  const char clear = kClear;
  static_cast<void>(write(fd_, &clear, 1));
}

void WinKeyerPort::Send(const std::string& pattern) {
  {
    const std::lock_guard lock(mutex_);
    for (const WinKeyerPiece& piece : WinKeyerPiecesForPattern(pattern)) {
      // A key-down the keyer cannot spell, in whole seconds (1..99) at the speed now; a unit
      // lasts 1.2 / WPM seconds.
      if (piece.keyDownUnits > 0) {
        const int seconds = std::clamp(static_cast<int>(std::lround(piece.keyDownUnits * 1.2 / wpm_)), 1, 99);
        text_ += std::string{kKeyBuffered, static_cast<char>(seconds)};
      } else {
        text_ += piece.bytes;
      }
    }
  }
  Wake();
}

void WinKeyerPort::Stop() {
  {
    const std::lock_guard lock(mutex_);
    text_.clear();
    // The buffer cleared, its key-down ended, and a tune too.
    commands_ += std::string{kClear, kTune, 0};
  }
  Wake();
}

void WinKeyerPort::SetWpm(int wpm) {
  {
    const std::lock_guard lock(mutex_);
    // The keyer takes 5..99 WPM; 0 would hand the speed to its pot.
    wpm_ = std::clamp(wpm, 5, 99);
    commands_ += std::string{kSpeed, static_cast<char>(wpm_)};
  }
  Wake();
}

void WinKeyerPort::SetShape(const OwnTimingShape& shape) {
  int keyMode = 0;
  switch (shape.paddle) {
    case OwnTimingShape::Paddle::IambicB:
      keyMode = 0;
      break;
    case OwnTimingShape::Paddle::IambicA:
      keyMode = 1;
      break;
    case OwnTimingShape::Paddle::Ultimatic:
      keyMode = 2;
      break;
    case OwnTimingShape::Paddle::Bug:
      keyMode = 3;
      break;
  }
  const auto mode = static_cast<char>(kModePaddleEcho | (keyMode << kModeKeyShift) | (shape.swap ? kModeSwap : 0));
  const auto ratio = static_cast<char>(std::clamp(static_cast<int>(std::lround(shape.dahRatio * 50.0 / 3.0)), 33, 66));
  const auto switchpoint = static_cast<char>(std::clamp(shape.switchpointPercent, 10, 90));
  std::string commands{kMode, mode, kDahRatio, ratio, kSwitchpoint, switchpoint};
  // Off is the keyer's state after the host open; an overall speed it cannot take stays off.
  if (shape.farnsworthWpm >= 10 && shape.farnsworthWpm <= 99) {
    commands += std::string{kFarnsworth, static_cast<char>(shape.farnsworthWpm)};
  }
  {
    const std::lock_guard lock(mutex_);
    commands_ += commands;
  }
  Wake();
}

TextKeyerReport WinKeyerPort::TakeReport() {
  const std::lock_guard lock(mutex_);
  return std::exchange(report_, TextKeyerReport{});
}

void WinKeyerPort::Wake() {
  const std::uint64_t one = 1;
  static_cast<void>(write(wakeFd_, &one, sizeof(one)));
}

void WinKeyerPort::OnKeyerByte(unsigned char byte) {
  const std::lock_guard lock(mutex_);
  if ((byte & 0xC0) == 0xC0) {
    bufferFull_ = (byte & kStatusBufferFull) != 0;
    if ((byte & kStatusBreakIn) != 0) {
      report_.breakIn = true;
      text_.clear();
    }
    return;
  }
  if ((byte & 0xC0) == 0x80) {
    report_.potWpm = kPotMinWpm + (byte & 0x3F);
  } else if (byte >= 0x20 && byte < 0x7F) {
    report_.paddleText += static_cast<char>(byte);
  }
}

void WinKeyerPort::Run(std::stop_token stop) {
  std::array<unsigned char, 64> input{};
  bool lineLost = false;
  while (!stop.stop_requested()) {
    std::string commands;
    std::string chunk;
    {
      const std::lock_guard lock(mutex_);
      commands = std::exchange(commands_, {});
      if (!bufferFull_) {
        chunk = text_.substr(0, kChunk);
        text_.erase(0, chunk.size());
      }
    }
    if (!WriteAll(fd_, commands + chunk) && !lineLost) {
      lineLost = true;
      const std::lock_guard lock(mutex_);
      report_.problem = std::string("the WinKeyer's line stopped taking bytes: ") + std::strerror(errno);
    }

    bool moreToSend = false;
    {
      const std::lock_guard lock(mutex_);
      moreToSend = !commands_.empty() || (!bufferFull_ && !text_.empty());
    }
    int timeoutMs = moreToSend ? 0 : -1;
    // The keyer's answer to the chunk just sent comes within a few byte times.
    if (!chunk.empty()) timeoutMs = 20;
    std::array<pollfd, 2> watched{{{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), timeoutMs) < 0 && errno != EINTR) break;
    if (watched[1].revents & POLLIN) {
      std::uint64_t count = 0;
      static_cast<void>(read(wakeFd_, &count, sizeof(count)));
    }
    if (watched[0].revents & (POLLERR | POLLHUP)) {
      if (!lineLost) {
        lineLost = true;
        const std::lock_guard lock(mutex_);
        report_.problem = "the WinKeyer's line has gone";
      }
      // Nothing more comes from it; wait for the next request without spinning.
      poll(&watched[1], 1, 1000);
      continue;
    }
    if (watched[0].revents & POLLIN) {
      const ssize_t n = read(fd_, input.data(), input.size());
      for (ssize_t i = 0; i < n; ++i) OnKeyerByte(input[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace didada
