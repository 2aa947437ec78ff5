// An LD_PRELOAD shim that gives one pty the modem-control lines of a serial port: TIOCMGET,
// TIOCMBIS, TIOCMBIC, TIOCMSET, TIOCMIWAIT and TIOCGICOUNT on that device only, with the line
// state in a file shared with the test (shim_state.hpp). Every other call goes to the system.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/serial.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "shim/shim_state.hpp"

namespace {

using didada::shim::ShimState;

using IoctlFunction = int (*)(int, unsigned long, void*);

IoctlFunction RealIoctl() {
  static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  return real;
}

std::atomic<ShimState*> gState{nullptr};
std::atomic<dev_t> gDevice{0};
std::mutex gInit;

// The shared state once both variables are set and the file maps; nullptr until then, so a
// process that sets them late (a test) is still served.
ShimState* State() {
  if (ShimState* state = gState.load(std::memory_order_acquire)) return state;
  const std::lock_guard lock(gInit);
  if (ShimState* state = gState.load(std::memory_order_relaxed)) return state;
  const char* device = std::getenv(didada::shim::kDeviceVariable);
  const char* file = std::getenv(didada::shim::kStateVariable);
  if (device == nullptr || file == nullptr) return nullptr;
  struct stat deviceStat {};
  if (stat(device, &deviceStat) != 0) return nullptr;
  const int fd = open(file, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* mapped = mmap(nullptr, sizeof(ShimState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return nullptr;
  gDevice.store(deviceStat.st_rdev, std::memory_order_relaxed);
  gState.store(static_cast<ShimState*>(mapped), std::memory_order_release);
  return static_cast<ShimState*>(mapped);
}

bool IsDevice(int fd) {
  struct stat fdStat {};
  if (fstat(fd, &fdStat) != 0 || !S_ISCHR(fdStat.st_mode)) return false;
  return fdStat.st_rdev == gDevice.load(std::memory_order_relaxed);
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int Fail(int errorNumber) {
  errno = errorNumber;
  return -1;
}

void SetOutputs(ShimState& state, unsigned long request, int bits) {
  const std::uint32_t outputs = static_cast<std::uint32_t>(bits) & (TIOCM_DTR | TIOCM_RTS);
  std::uint32_t after = 0;
  if (request == TIOCMBIS) {
    after = state.lines.fetch_or(outputs) | outputs;
  } else if (request == TIOCMBIC) {
    after = state.lines.fetch_and(~outputs) & ~outputs;
  } else {
    std::uint32_t before = state.lines.load();
    do {
      after = (before & ~static_cast<std::uint32_t>(TIOCM_DTR | TIOCM_RTS)) | outputs;
    } while (!state.lines.compare_exchange_weak(before, after));
  }
  const std::uint32_t index = state.logged.fetch_add(1);
  if (index < ShimState::kLogCapacity) state.log[index] = {NowNs(), after};
}

// Waits, as the driver does, for a change of a line in `mask` after the call began; a signal
// ends the wait with EINTR (the futex is not restarted for a handler without SA_RESTART).
int WaitForChange(ShimState& state, unsigned long mask) {
  const auto counts = [&] {
    return std::uint64_t((mask & TIOCM_CTS) ? state.cts.load() : 0) + ((mask & TIOCM_DSR) ? state.dsr.load() : 0) +
           ((mask & TIOCM_CD) ? state.dcd.load() : 0);
  };
  const std::uint64_t atEntry = counts();
  for (;;) {
    const std::uint32_t sequence = state.sequence.load();
    if (state.unplugged.load() != 0) return Fail(EIO);
    if (counts() != atEntry) return 0;
    // Shared (not private) futex: the test's process wakes it.
    if (syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&state.sequence), FUTEX_WAIT, sequence, nullptr, nullptr,
                0) < 0 &&
        errno == EINTR) {
      return -1;
    }
  }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);

  switch (request) {
    case TIOCMGET:
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
    case TIOCMIWAIT:
    case TIOCGICOUNT:
      break;
    default:
      return RealIoctl()(fd, request, argument);
  }
  ShimState* state = State();
  if (state == nullptr || !IsDevice(fd)) return RealIoctl()(fd, request, argument);
  if (state->unplugged.load() != 0) return Fail(EIO);
  switch (request) {
    case TIOCMGET:
      *static_cast<int*>(argument) = static_cast<int>(state->lines.load());
      return 0;
    case TIOCMIWAIT:
      return WaitForChange(*state, reinterpret_cast<unsigned long>(argument));
    case TIOCGICOUNT: {
      serial_icounter_struct counts{};
      counts.cts = state->cts.load();
      counts.dsr = state->dsr.load();
      counts.dcd = state->dcd.load();
      *static_cast<serial_icounter_struct*>(argument) = counts;
      return 0;
    }
    default:
      SetOutputs(*state, request, *static_cast<int*>(argument));
      return 0;
  }
}
