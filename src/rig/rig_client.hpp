#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "rig/rig_address.hpp"
#include "rig/rig_connection.hpp"
#include "rig/rig_snapshot.hpp"

namespace didada {

struct RigTiming {
  using Duration = std::chrono::steady_clock::duration;
  Duration pollInterval = std::chrono::seconds(1);
  Duration exchangeTimeout = std::chrono::seconds(1);  // connect, or one command and its reply
  Duration firstBackOff = std::chrono::seconds(1);     // doubled after each failure in a row …
  Duration longestBackOff = std::chrono::seconds(10);  // … up to this
  Duration freshness = std::chrono::milliseconds(2500);
};

// The working frequency from rigctld: one persistent TCP connection, owned by a thread of its
// own that reads the frequency and the mode about once a second and publishes a RigSnapshot
// whole. Every public member is for the GUI thread (or any one owner thread) and never waits
// for the network: Snapshot copies one pointer under a lock that is only ever held for such a
// copy, RequestRead is one write to an eventfd.
class RigClient {
 public:
  // Without an address the client is NotConfigured and starts no thread.
  explicit RigClient(std::optional<RigAddress> address, RigTiming timing = {});
  // Stops the thread (a wait on the network ends at once) and joins it.
  ~RigClient();
  RigClient(const RigClient&) = delete;
  RigClient& operator=(const RigClient&) = delete;

  std::shared_ptr<const RigSnapshot> Snapshot() const;
  // Asks for a read now (a journal line is about to be stamped); returns at once. Ignored
  // while the client backs off after a failure.
  void RequestRead();
  // RigStampText of the current snapshot at this moment.
  std::string FrequencyForStamp() const;
  bool Configured() const { return address_.has_value(); }

 private:
  enum class Pause { Elapsed, Woken, Stopped };
  void Run(std::stop_token stop);
  // Waits on the wake descriptor until `deadline`; a wake ends the pause only if `wakeable`.
  Pause Sleep(std::chrono::steady_clock::time_point deadline, bool wakeable, const std::stop_token& stop);
  RigExchange Read(RigConnection& connection, RigSnapshot& next);
  void Publish(RigSnapshot next);
  void Wake();

  std::optional<RigAddress> address_;
  RigTiming timing_;
  int wakeFd_ = -1;
  // Written by the rig thread, read by any thread; the pointee is never changed once published.
  // A plain lock rather than std::atomic<std::shared_ptr>: the standard library's load of that
  // releases its internal lock without ordering its read of the pointer before the next store's
  // write, a data race the thread sanitizer rightly reports.
  mutable std::mutex snapshotMutex_;
  std::shared_ptr<const RigSnapshot> snapshot_;
  std::jthread thread_;  // last: stopped and joined before the members above go
};

}  // namespace didada
