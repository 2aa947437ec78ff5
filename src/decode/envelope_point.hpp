#pragma once

namespace didada {

// One sample of a tone detector's filtered envelope, for a decoder that weighs the signal
// itself instead of taking the detector's key-down / key-up decisions.
struct EnvelopePoint {
  // The stream time the filtered level stands for, seconds: the middle of the filter's window,
  // so the filter's delay is already taken off.
  double seconds = 0;
  // The envelope's amplitude in the detector's own units (comparable with each other only).
  float level = 0;
  // The share of the filter's window the impulse blanker took out (0: none, 1: all, or so much
  // that the level is the window's unblanked, which carries the crash as noise).
  float blanked = 0;
  // How much more noise than the band's floor the level carries, in that floor's power (0: just
  // the floor): a window the blanker took out in part averages fewer samples, the tail of a
  // crash that falls under the blanker's threshold still passes, and a window measured
  // unblanked carries the crash itself.
  float noise = 0;
};

}  // namespace didada
