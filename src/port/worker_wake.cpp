#include "port/worker_wake.hpp"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace didada {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "a futex word is 32 bits");

long Futex(std::atomic<std::uint32_t>* word, int op, std::uint32_t value, const timespec* deadline) {
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, value, deadline, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

void WorkerWake::Notify() noexcept {
  if (pending_.exchange(1, std::memory_order_acq_rel) != 0) return;
  Futex(&pending_, FUTEX_WAKE_BITSET | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr);
}

bool WorkerWake::WaitUntil(std::int64_t deadlineNs) noexcept {
  if (pending_.exchange(0, std::memory_order_acq_rel) != 0) return true;
  timespec deadline{};
  deadline.tv_sec = static_cast<std::time_t>(deadlineNs / 1'000'000'000);
  deadline.tv_nsec = static_cast<long>(deadlineNs % 1'000'000'000);
  // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC. It returns at once when the
  // word is no longer 0, so a Notify between the exchange above and the wait is not missed.
  Futex(&pending_, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, 0, &deadline);
  return pending_.exchange(0, std::memory_order_acq_rel) != 0;
}

}  // namespace didada
