#include "loop/wake_flag.hpp"

#include <utility>

namespace didada {

WakeFlag::WakeFlag(std::function<void()> wake) : wake_(std::move(wake)) {}

// Both sides are read-modify-writes with acquire and release: when Request() finds the flag
// set, the Acknowledge() that clears it reads Request()'s write, so the hand-over made before
// Request() is visible to the GUI once it has acknowledged.
void WakeFlag::Request() {
  if (!pending_.exchange(true, std::memory_order_acq_rel)) wake_();
}

void WakeFlag::Acknowledge() { pending_.exchange(false, std::memory_order_acq_rel); }

}  // namespace didada
