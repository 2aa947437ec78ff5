#pragma once

#include <cstdint>

namespace didada {

// A key-down or key-up of the received tone, at the input sample where it happened (counted
// from the first sample of the stream, at the stream's own rate).
struct ToneEdge {
  std::int64_t sample = 0;
  bool keyDown = false;
  friend bool operator==(const ToneEdge&, const ToneEdge&) = default;
};

}  // namespace didada
