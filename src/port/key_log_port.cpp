#include "port/key_log_port.hpp"

#include <cerrno>
#include <charconv>

#include "port/system_reason.hpp"
#include "text/cp1251.hpp"

namespace didada {
namespace {

// Large enough that a long session is written in a handful of system calls, so the worker
// almost never waits for the disk.
constexpr std::size_t kBufferBytes = 1u << 20;

}  // namespace

std::variant<std::unique_ptr<KeyLogPort>, PortError> KeyLogPort::Open(std::unique_ptr<Port>& inner,
                                                                      const std::filesystem::path& file, Now now) {
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) {
    const int errorNumber = errno;
    return PortError{Utf8ToCp1251Dropping(file.string()), SystemReason(errorNumber, SystemReasonKind::File),
                     SystemErrorDetail("open", errorNumber), PortErrorKind::KeyLog};
  }
  return std::unique_ptr<KeyLogPort>(new KeyLogPort(std::move(inner), stream, now));
}

KeyLogPort::KeyLogPort(std::unique_ptr<Port> inner, std::FILE* file, Now now)
    : inner_(std::move(inner)), file_(file), buffer_(new char[kBufferBytes]), now_(now), start_(now()) {
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
}

KeyLogPort::~KeyLogPort() { std::fclose(file_); }

void KeyLogPort::SetKeyingLine(bool keyDown) {
  inner_->SetKeyingLine(keyDown);
  const auto sinceStart = std::chrono::duration_cast<std::chrono::microseconds>(now_() - start_).count();
  char line[32];
  char* end = std::to_chars(line, line + sizeof line - 3, sinceStart).ptr;
  *end++ = ' ';
  *end++ = keyDown ? '1' : '0';
  *end++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(end - line), file_);
}

void KeyLogPort::OnLoopStart(Clock::time_point start) {
  start_ = start;
  inner_->OnLoopStart(start);
}

}  // namespace didada
