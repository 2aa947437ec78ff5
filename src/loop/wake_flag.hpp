#pragma once

#include <atomic>
#include <functional>

namespace didada {

// At most one pending wake-up of the GUI thread. The worker hands something over (queue push,
// new state published) and then calls Request(); the wake callback, which posts a call to the
// GUI thread, runs only if no wake is pending. The posted call runs Acknowledge() before it
// looks at what was handed over, so whatever was handed over before a Request() that found a
// wake pending is seen by that pending call: nothing is missed and the GUI is never flooded.
class WakeFlag {
 public:
  // `wake` runs on the worker thread and must be safe to call from there.
  explicit WakeFlag(std::function<void()> wake);

  // Worker thread.
  void Request();
  // GUI thread, before reading what the worker handed over.
  void Acknowledge();

 private:
  std::function<void()> wake_;
  std::atomic<bool> pending_{false};
};

}  // namespace didada
