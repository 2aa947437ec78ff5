#pragma once

#include <atomic>
#include <cstdint>

// The modem lines the serial shim gives one pty, shared between the process under test (the
// shim inside it) and the test, through a file both map. Plain C++ on purpose: the shim is
// loaded into any process.
namespace didada::shim {

// The environment the shim reads: the pty slave to emulate, and the state file.
inline constexpr const char* kDeviceVariable = "DIDADA_SHIM_TTY";
inline constexpr const char* kStateVariable = "DIDADA_SHIM_STATE";

struct OutputChange {
  std::int64_t timeNs;  // CLOCK_MONOTONIC at the TIOCMBIS/TIOCMBIC
  std::uint32_t lines;  // every TIOCM_* bit after it
};

struct ShimState {
  static constexpr std::uint32_t kLogCapacity = 1u << 16;

  std::atomic<std::uint32_t> lines;         // TIOCM_* bits
  std::atomic<std::uint32_t> sequence;      // the futex word: bumped at each change of an input
  std::atomic<std::int32_t> cts, dsr, dcd;  // TIOCGICOUNT's counts
  std::atomic<std::uint32_t> unplugged;     // nonzero: every call on the device fails with EIO
  std::atomic<std::uint32_t> logged;        // entries written to `log`, may exceed the capacity
  OutputChange log[kLogCapacity];           // every write of DTR or RTS, in order
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

}  // namespace didada::shim
