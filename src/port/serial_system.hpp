#pragma once

#include <cstdint>
#include <pthread.h>
#include <string>
#include <string_view>

namespace didada {

// The system calls of the serial backend, behind a seam so that tests can script modem lines,
// their timestamps and an unplugged adapter. POSIX conventions: -1 and errno on failure.
// Called from the worker (Ioctl on the key lines, NowNs), the port's input thread (everything)
// and the opening thread; an implementation must allow that.
class SerialSystem {
 public:
  virtual ~SerialSystem() = default;
  virtual int Open(const char* path, int flags) = 0;
  // `argument` is the pointer the request takes; TIOCMIWAIT takes its mask as the value itself.
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int Close(int fd) = 0;
  // dup3: the reopened device takes the number of the old one, so the worker's descriptor
  // never changes under it.
  virtual int Dup3(int from, int to, int flags) = 0;
  // CLOCK_MONOTONIC, nanoseconds.
  virtual std::int64_t NowNs() = 0;
  // Sleeps until CLOCK_MONOTONIC reaches `deadlineNs`; may return early after Interrupt.
  virtual void SleepUntilNs(std::int64_t deadlineNs) = 0;
  // Makes a TIOCMIWAIT or a sleep that `thread` is in (or is about to enter) return, EINTR.
  virtual void Interrupt(pthread_t thread) = 0;
  // The kernel driver behind a tty device ("ftdi_sio", "cdc_acm"), empty when unknown.
  virtual std::string DriverName(const std::string& path) = 0;
  // A note for the operator's terminal, UTF-8, one line.
  virtual void Note(std::string_view utf8Line) = 0;
};

// The running system: the calls themselves, stderr, sysfs, and a thread-directed signal with a
// no-op handler installed without SA_RESTART for Interrupt. Thread-safe.
SerialSystem& RealSerialSystem();

}  // namespace didada
