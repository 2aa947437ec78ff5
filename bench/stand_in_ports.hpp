#pragma once

// Stand-ins for the station's hardware, for the benchmarks: a serial adapter and a parallel
// port, each with a loopback plug (the key line wired to the signal input), behind the
// backends' own system-call seams, so that the real SerialPort (its input thread waiting in
// TIOCMIWAIT) and the real PpdevPort (read by the worker's polls) key and hear themselves. The
// stand-ins take the place of the kernel: a key write is a mutex and a condition variable here,
// where a real adapter has a USB control request.

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <linux/ppdev.h>
#include <linux/serial.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>

#include "loop/loop_clock.hpp"
#include "port/ppdev_port.hpp"
#include "port/serial_system.hpp"

namespace didada::bench {

// DTR looped back to CTS: TIOCMIWAIT returns at every change of the key.
class LoopbackSerial final : public SerialSystem {
 public:
  int Open(const char*, int) override { return 3; }
  int Ioctl(int, unsigned long request, void* argument) override {
    std::unique_lock lock(mutex_);
    switch (request) {
      case TIOCMBIS:
      case TIOCMBIC: {
        const int bits = *static_cast<int*>(argument);
        lines_ = request == TIOCMBIS ? (lines_ | bits) : (lines_ & ~bits);
        const bool cts = (lines_ & TIOCM_DTR) != 0;
        if (cts != ((lines_ & TIOCM_CTS) != 0)) {
          lines_ ^= TIOCM_CTS;
          ++ctsCount_;
          changed_.notify_all();
        }
        return 0;
      }
      case TIOCMGET:
        *static_cast<int*>(argument) = lines_;
        return 0;
      case TIOCGICOUNT: {
        auto* counts = static_cast<serial_icounter_struct*>(argument);
        *counts = serial_icounter_struct{};
        counts->cts = ctsCount_;
        return 0;
      }
      case TIOCMIWAIT: {
        const int seen = ctsCount_;
        changed_.wait(lock, [&] { return ctsCount_ != seen || interrupted_; });
        if (interrupted_) {
          interrupted_ = false;
          errno = EINTR;
          return -1;
        }
        return 0;
      }
      default:
        return 0;
    }
  }
  int Close(int) override { return 0; }
  int Dup3(int, int to, int) override { return to; }
  std::int64_t NowNs() override { return MonotonicNowNs(); }
  void SleepUntilNs(std::int64_t deadlineNs) override {
    MonotonicClock clock;
    clock.SleepUntilNs(deadlineNs);
  }
  void Interrupt(pthread_t) override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }
  std::string DriverName(const std::string&) override { return "stand-in"; }
  void Note(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int lines_ = 0;
  int ctsCount_ = 0;
  bool interrupted_ = false;
};

// Data bit 7 (the key) looped back to status bit 7 through the port's inverting BUSY input: a
// key down reads as a signal present.
class LoopbackPpdev final : public PpdevSystem {
 public:
  int Open(const char*, int) override { return 3; }
  int Ioctl(int, unsigned long request, void* argument) override {
    if (request == PPWDATA) data_.store(*static_cast<unsigned char*>(argument), std::memory_order_relaxed);
    if (request == PPRDATA) *static_cast<unsigned char*>(argument) = data_.load(std::memory_order_relaxed);
    if (request == PPRSTATUS) {
      *static_cast<unsigned char*>(argument) = (data_.load(std::memory_order_relaxed) & 0x80) != 0 ? 0x00 : 0x80;
    }
    return 0;
  }
  int Close(int) override { return 0; }

 private:
  std::atomic<unsigned char> data_{0};
};

}  // namespace didada::bench
