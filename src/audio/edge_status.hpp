#pragma once

#include <cstdint>

#include "audio/tone_edge.hpp"
#include "port/port.hpp"

namespace didada {

// Audio ports present the detected tone as status bit 7, 0 while the tone is keyed down, as
// a parallel port's input line does; no other bit is ever set.
inline constexpr std::uint8_t kToneDownStatus = 0x00;
inline constexpr std::uint8_t kToneUpStatus = 0x80;

// The nanoseconds from the stream's first sample to `sample`, exact for any length of stream.
inline std::int64_t SampleTimeNs(std::int64_t sample, int sampleRate) {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  return sample / sampleRate * kNsPerSecond + sample % sampleRate * kNsPerSecond / sampleRate;
}

inline TimedStatus ToTimedStatus(const ToneEdge& edge, int sampleRate, std::int64_t startNs) {
  return {startNs + SampleTimeNs(edge.sample, sampleRate), edge.keyDown ? kToneDownStatus : kToneUpStatus};
}

}  // namespace didada
