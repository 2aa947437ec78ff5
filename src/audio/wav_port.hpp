#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

#include "audio/tone_detector.hpp"
#include "audio/tone_edge.hpp"
#include "audio/wav_reader.hpp"
#include "loop/decode_feed.hpp"
#include "port/port.hpp"
#include "port/port_error.hpp"
#include "port/spsc_ring.hpp"

namespace didada {

// `wav:FILE`: a recording's CW tone replayed in real time from the loop's start, as replay:
// does with a timing file. A detector thread of the port's own decodes the file ahead of
// time into a lock-free ring of edges; the worker takes each edge at the pass its sample's
// time (sample / rate after the loop's start) has come. Before the start and after the end
// the line is idle (no signal). The keying line goes nowhere.
//
// The detector keeps its envelope for a decoder beside the loop's receiver (Feed). Told at
// opening that one will take it (EnvelopeTaker::Decoder), the detector waits for room in the
// feed's ring of points from then on, also before the decoder attaches, until a decoder says
// it takes none (DecodeFeed::WantEnvelope(false)); else a full ring drops the points. The loop's
// edges come first: the detector hands the worker a chunk's edges before its points, and
// waits only while the playing is well behind the next edge it has yet to hand over.
enum class EnvelopeTaker : bool { None, Decoder };

class WavPort final : public Port {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens and checks the file now; the error is a PortError of kind ReplayFile.
  static PortResult<WavPort> Open(const std::filesystem::path& file, ToneDetectorOptions options = {},
                                  EnvelopeTaker taker = EnvelopeTaker::None);
  ~WavPort() override;

  void SetKeyingLine(bool /*keyDown*/) override {}
  void OnLoopStart(Clock::time_point start) override;
  std::optional<TimedLevels> NextTimedLevels(std::int64_t untilNs) override;
  void SetInputWake(WorkerWake* wake) override { inputWake_.Set(wake); }

  // Any thread: true once the whole file has been decoded.
  bool Decoded() const { return decoded_.load(std::memory_order_acquire); }
  // What the detector sees, for a decoder beside the loop's receiver (DecodeTapPort).
  DecodeFeed& Feed() { return feed_; }

 private:
  WavPort(std::unique_ptr<WavReader> reader, ToneDetectorOptions options, EnvelopeTaker taker);
  void Decode(std::stop_token stop);
  // The detector thread's: true while it may wait for the decoder to take a point, with the
  // next edge the worker is yet to get no earlier than `settledSample`.
  bool MayWaitForDecoder(std::int64_t settledSample) const;

  std::unique_ptr<WavReader> reader_;  // the detector thread's alone
  ToneDetector detector_;              // the detector thread's alone
  int rate_;
  DecodeFeed feed_;
  std::int64_t lastShown_ = DecodeFeed::kUnknown;  // the detector thread's
  SpscRing<ToneEdge, 4096> edges_;                 // detector thread → worker
  WakeSlot inputWake_;
  std::atomic<bool> decoded_{false};
  bool started_ = false;  // the worker's
  bool idleSent_ = false;
  std::int64_t startNs_ = 0;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace didada
