#pragma once

#include <cstdint>

#include "audio/tone_detector.hpp"
#include "audio/wav_reader.hpp"
#include "receive/receiver.hpp"

namespace didada {

struct RecordingReceiveOptions {
  ToneDetectorOptions detector;
  // The simulated station-loop pass, CLOCK_MONOTONIC nanoseconds per pass.
  std::int64_t passNs = 20'000;
};

// Decodes a whole recording as fast as the machine allows: the tone detector's edges go
// through the real StationLoop pass by pass, on a simulated pass clock that runs over the
// recording's own time, to a Receiver that reports to `sink`. After the last sample the line
// stays idle until the receiver has closed the last text with a word gap (at most a minute).
// Returns the number of passes run.
std::int64_t ReceiveRecording(WavReader& reader, ReceiveSink& sink, const RecordingReceiveOptions& options);

}  // namespace didada
