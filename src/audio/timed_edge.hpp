#pragma once

#include <cstdint>

#include "audio/tone_edge.hpp"
#include "port/port.hpp"

namespace didada {

// The nanoseconds from the stream's first sample to `sample`, exact for any length of stream.
inline std::int64_t SampleTimeNs(std::int64_t sample, int sampleRate) {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  return sample / sampleRate * kNsPerSecond + sample % sampleRate * kNsPerSecond / sampleRate;
}

// A detected tone edge as the station hears it: the signal present while the tone is keyed
// down, at its sample's time after `startNs`. Audio has no frequency-counter line.
inline TimedLevels ToTimedLevels(const ToneEdge& edge, int sampleRate, std::int64_t startNs) {
  return {startNs + SampleTimeNs(edge.sample, sampleRate), LineLevels{edge.keyDown, false}};
}

// The idle line an audio port starts from, at `timeNs`.
inline TimedLevels IdleLevels(std::int64_t timeNs) { return {timeNs, LineLevels{}}; }

}  // namespace didada
