/*
 * Gives the frequency text only while the last read counts as fresh.
 */
#include "rig/rig_snapshot.hpp"

namespace didada {

std::string RigStampText(const RigSnapshot& snapshot, std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration freshness) {
  if (snapshot.state != RigState::Ok) return {};
  // With 2500 ms, an age of 2500 still passes and 2501 does not; a read lying after now gets the
  // same margin.
  if (now - snapshot.lastGoodRead > freshness || now < snapshot.lastGoodRead - freshness) return {};
  return snapshot.frequencyText;
}

}  // namespace didada
