#include "safety/stall_guard.hpp"

#include <condition_variable>
#include <mutex>

namespace didada {
namespace {

// How often the guard looks: a small part of the limit, so a stall is caught within about
// limit + 10 ms.
constexpr auto kLookEvery = std::chrono::milliseconds(10);

}  // namespace

StallGuard::StallGuard(LoopWatch watch, Clock::duration limit, Clock::duration repeat)
    : watch_(watch), limit_(limit), repeat_(repeat), thread_([this](std::stop_token stop) { Watch(stop); }) {}

StallGuard::~StallGuard() {
  thread_.request_stop();
  thread_.join();
}

void StallGuard::Watch(std::stop_token stop) {
  std::mutex mutex;  // only for the timed wait
  std::condition_variable_any wake;
  std::uint64_t lastPasses = watch_.passes.load();
  Clock::time_point lastProgress = Clock::now();
  bool released = false;
  Clock::time_point lastRelease{};
  for (;;) {
    {
      std::unique_lock lock(mutex);
      wake.wait_for(lock, stop, kLookEvery, [] { return false; });
    }
    if (stop.stop_requested()) return;
    const Clock::time_point now = Clock::now();
    const std::uint64_t passes = watch_.passes.load();
    if (passes != lastPasses) {
      lastPasses = passes;
      lastProgress = now;
      released = false;
      continue;
    }
    if (now - lastProgress < limit_ || !watch_.keyDown.load()) continue;
    if (released && now - lastRelease < repeat_) continue;
    if (!released) stalls_.fetch_add(1);
    watch_.hold.Hold();
    watch_.port.ReleaseKeyNow();
    released = true;
    lastRelease = now;
  }
}

}  // namespace didada
