#pragma once

#include <cstdint>

namespace didada {

// The sidetone's samples: a sine at the pitch whose gain follows the key with raised-cosine
// edges (0.5 − 0.5·cos), so keying never clicks. A key change during an edge turns the edge
// round where it is. Pure; used by the sound card's output callback.
class SidetoneShaper {
 public:
  static constexpr double kEdgeSeconds = 0.005;

  SidetoneShaper(int sampleRate, double edgeSeconds = kEdgeSeconds);

  // Pitch in Hz and level 0..1 (of full scale), taken from the next sample on.
  void SetTone(double pitchHz, double level);
  void Key(bool down) { down_ = down; }

  float Next();

 private:
  int rate_;
  int edgeSamples_;
  bool down_ = false;
  int position_ = 0;  // 0 (silent) .. edgeSamples_ (full)
  double level_ = 0;
  double phase_ = 0;  // turns, 0..1
  double step_ = 0;   // turns per sample
};

}  // namespace didada
