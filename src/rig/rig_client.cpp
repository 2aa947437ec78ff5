/*
 * Keeps one rigctld connection on a thread of its own and turns what it learns into whole
 * snapshots for other threads. Run connects if needed, lets Read ask for frequency and mode,
 * publishes, then sleeps until the next poll or a wake; after a failure it publishes the reason
 * and sleeps with a growing delay instead. The eventfd carries both read requests and the stop, so
 * the stop token is what tells them apart.
 */
#include "rig/rig_client.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

#include "rig/rig_reason.hpp"
#include "text/number.hpp"

namespace didada {
namespace {

using Clock = std::chrono::steady_clock;

// Without a wake descriptor a stop is seen at the latest after this long.
constexpr auto kStopCheck = std::chrono::milliseconds(100);

}  // namespace

RigClient::RigClient(std::optional<RigAddress> address, RigTiming timing)
    : address_(std::move(address)), timing_(timing) {
  auto first = std::make_shared<RigSnapshot>();
  if (address_) {
    first->state = RigState::Connecting;
    first->reason = RigConnectingReason(*address_);
  }
  // Set before the thread starts, since Run begins by copying the current snapshot.
  snapshot_ = std::move(first);
  if (!address_) return;
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

RigClient::~RigClient() {
  if (thread_.joinable()) {
    // The stop comes before the wake: a thread woken first could take the wake for a read request,
    // drain it and go on waiting. The descriptor is closed after the join because the thread polls
    // it.
    thread_.request_stop();
    Wake();
    thread_.join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void RigClient::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // Non-blocking: a counter already at its limit still wakes the reader.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void RigClient::RequestRead() {
  if (address_) Wake();
}

std::string RigClient::FrequencyForStamp() const { return RigStampText(*Snapshot(), Clock::now(), timing_.freshness); }

std::shared_ptr<const RigSnapshot> RigClient::Snapshot() const {
  const std::lock_guard lock(snapshotMutex_);
  return snapshot_;
}

void RigClient::Publish(RigSnapshot next) {
  // Reading the number and storing the successor take the lock separately; no count is lost
  // because only the rig thread publishes.
  next.sequence = Snapshot()->sequence + 1;
  std::shared_ptr<const RigSnapshot> published = std::make_shared<const RigSnapshot>(std::move(next));
  {
    const std::lock_guard lock(snapshotMutex_);
    snapshot_.swap(published);
  }
  // The snapshot replaced, if nobody holds it any more, is freed here, outside the lock.
}

RigClient::Pause RigClient::Sleep(Clock::time_point deadline, bool wakeable, const std::stop_token& stop) {
  while (true) {
    if (stop.stop_requested()) return Pause::Stopped;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Pause::Elapsed;
    // Rounded up, so that a last 0.4 ms waits 1 ms instead of spinning on zero timeouts.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (wakeFd_ < 0) left = std::min<std::chrono::milliseconds>(left, kStopCheck);
    pollfd wake{wakeFd_, POLLIN, 0};
    const int count = ::poll(&wake, wakeFd_ >= 0 ? 1 : 0, static_cast<int>(left.count()));
    if (count < 0 && errno != EINTR) return stop.stop_requested() ? Pause::Stopped : Pause::Elapsed;
    if (count > 0) {
      std::uint64_t wakes = 0;
      // Drained even when not wakeable, or poll would return at once again and again until the
      // deadline.
      [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakes, sizeof wakes);
      if (stop.stop_requested()) return Pause::Stopped;
      if (wakeable) return Pause::Woken;
    }
  }
}

// Fills next only once both exchanges are through, so after a failure it still holds the previous
// values, which Run publishes as Lost.
RigExchange RigClient::Read(RigConnection& connection, RigSnapshot& next) {
  RigExchange frequency = connection.Exchange("get_freq", timing_.exchangeTimeout);
  if (frequency.failure != RigFailure::None) return frequency;
  const std::optional<std::int64_t> hz = RigReplyFrequencyHz(frequency.reply);
  if (!hz) {
    connection.Close();
    return {RigFailure::Garbage, 0, {}};
  }
  // Taken before get_mode, so a slow mode reply cannot make the frequency look fresher than it is.
  const Clock::time_point readAt = Clock::now();
  RigExchange mode = connection.Exchange("get_mode", timing_.exchangeTimeout);
  if (mode.failure != RigFailure::None && mode.failure != RigFailure::RigError) return mode;
  next.state = RigState::Ok;
  next.reason.clear();
  next.frequencyHz = *hz;
  next.frequencyText = RealToText(static_cast<double>(*hz) / 1e6);
  // A rig that cannot tell its mode still gives a good frequency.
  const std::optional<std::string_view> name =
      mode.failure == RigFailure::None ? RigReplyField(mode.reply, "Mode") : std::nullopt;
  next.mode = name ? std::string(*name) : std::string();
  next.lastGoodRead = readAt;
  return {};
}

void RigClient::Run(std::stop_token stop) {
  RigConnection connection(wakeFd_, stop);
  Clock::duration backOff = timing_.firstBackOff;
  while (!stop.stop_requested()) {
    RigExchange result;
    RigSnapshot next = *Snapshot();
    // After a RigError the socket is still open, and the retry goes straight to Read.
    if (!connection.Connected()) result = connection.Connect(*address_, timing_.exchangeTimeout);
    if (result.failure == RigFailure::None) result = Read(connection, next);
    if (result.failure == RigFailure::Stopped) break;
    if (result.failure == RigFailure::None) {
      Publish(std::move(next));
      backOff = timing_.firstBackOff;
      // A request that came while reading asks for a read after it.
      if (connection.TakeWakeSeen()) continue;
      if (Sleep(Clock::now() + timing_.pollInterval, true, stop) == Pause::Stopped) break;
      continue;
    }
    const std::string reason = RigLostReason(*address_, result);
    // Repeated failures with the same reason publish nothing, so the sequence does not move on
    // each retry.
    if (next.state != RigState::Lost || next.reason != reason) {
      next.state = RigState::Lost;
      next.reason = reason;
      Publish(std::move(next));
    }
    // Forgets requests seen during the failed attempt; otherwise the next good read would be
    // followed by a needless second one.
    connection.TakeWakeSeen();
    if (Sleep(Clock::now() + backOff, false, stop) == Pause::Stopped) break;
    // With the defaults the pauses run 1, 2, 4, 8, 10, 10 s; a good read starts them again at 1.
    backOff = std::min(backOff * 2, timing_.longestBackOff);
  }
}

}  // namespace didada
