#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace didada {

enum class RigState {
  NotConfigured,  // no rig address: the frequency comes from the band list or the pulse count
  Connecting,     // configured, no answer yet
  Ok,             // the last exchange gave a frequency
  Lost,           // the last exchange failed; `reason` says why, the client retries with back-off
};

// What the rig thread last learned, published whole; every text is Windows-1251.
struct RigSnapshot {
  RigState state = RigState::NotConfigured;
  std::string reason;  // empty while Ok and NotConfigured
  // The last good read; kept while Lost so that a view can tell what was last known, but
  // never stamped then (see RigStampText).
  std::int64_t frequencyHz = 0;
  std::string frequencyText;  // MHz by RealToText: 7012345 Hz → "7.012345"; "" before the first read
  std::string mode;           // rigctld's mode name ("CW", "USB", …), "" when the rig gave none
  std::chrono::steady_clock::time_point lastGoodRead{};
  std::uint64_t sequence = 0;  // counts publications, so a reader can see that something changed
};

// The frequency text a journal line may carry: the last read while it is healthy (state Ok and
// read no longer than `freshness` before `now`), otherwise "", so a stale frequency is never
// stamped without that showing.
std::string RigStampText(const RigSnapshot& snapshot, std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration freshness);

}  // namespace didada
