#include "port/serial_system.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace didada {
namespace {

// The signal that ends a TIOCMIWAIT: sent to one thread only, its handler does nothing and is
// installed without SA_RESTART, so the interrupted call returns EINTR instead of resuming.
int WakeSignal() { return SIGRTMAX - 3; }

void IgnoreWake(int) {}

class RealSystem final : public SerialSystem {
 public:
  RealSystem() {
    struct sigaction action {};
    action.sa_handler = &IgnoreWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(WakeSignal(), &action, nullptr);
  }

  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
  int Close(int fd) override { return ::close(fd); }
  int Dup3(int from, int to, int flags) override { return ::dup3(from, to, flags); }

  std::int64_t NowNs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }

  void SleepUntilNs(std::int64_t deadlineNs) override {
    const timespec deadline{static_cast<time_t>(deadlineNs / 1'000'000'000),
                            static_cast<long>(deadlineNs % 1'000'000'000)};
    // EINTR ends the sleep: the caller looks at its stop request.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
  }

  void Interrupt(pthread_t thread) override { pthread_kill(thread, WakeSignal()); }

  // /sys/class/tty/<name>/device/driver links to the driver's folder, named after it.
  std::string DriverName(const std::string& path) override {
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    if (error) return {};
    const std::filesystem::path driver = std::filesystem::read_symlink(
        std::filesystem::path("/sys/class/tty") / device.filename() / "device/driver", error);
    if (error) return {};
    return driver.filename().string();
  }

  void Note(std::string_view utf8Line) override {
    std::fwrite(utf8Line.data(), 1, utf8Line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
};

}  // namespace

SerialSystem& RealSerialSystem() {
  static RealSystem system;
  return system;
}

}  // namespace didada
