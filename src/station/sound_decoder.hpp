#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "decode/decoded_text.hpp"
#include "decode/lookback_decoder.hpp"
#include "loop/decode_feed.hpp"
#include "text/language_mode.hpp"

namespace didada {

// The station's look-back decoding of a sound port, on the GUI thread: the edges the worker
// handed over through the port's DecodeFeed go to a LookbackDecoder on the stream's own time
// (seconds from its first sample), with the detector's unit and squelch hints, and the signs
// become received texts (DecodedText). An edge is decoded once its time is kLagNs past (the
// worker and the detector are that far behind the clock at most), and a pause is only taken
// as far as no edge can come inside it any more.
class SoundDecoder {
 public:
  // How far behind the clock the decoding runs: an edge the worker has not handed over yet
  // must not be found inside a pause already closed.
  static constexpr std::int64_t kLagNs = 60'000'000;
  // While something is held or a text is open, Pump is due again this often.
  static constexpr std::int64_t kPumpNs = 40'000'000;

  // `feed` must outlive the decoder. With `options.soft` the decoder takes the detector's
  // envelope through the feed while it lives; Pump must then run at least every kIdlePumpNs,
  // or the feed's ring of points overflows.
  SoundDecoder(DecodeFeed& feed, const LookbackOptions& options, LanguageMode mode);
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;
  static constexpr std::int64_t kIdlePumpNs = 1'000'000'000;

  // Everything the feed has up to `nowNs` (CLOCK_MONOTONIC); true when the line changed.
  bool Pump(std::int64_t nowNs);
  // The end of the stream: what is held is decoded and the text closed.
  void Finish();

  // The texts closed since the last call (Windows-1251, each ended by '\n').
  std::string TakeClosed() { return text_.TakeClosed(); }
  // What the receive line shows: the text being received, then the held elements as the
  // receive line shows signs not decided yet ("#" dot, "$" dash, signs parted by "_").
  std::string LineText() const;
  // True while Pump must run again even if no edge comes (a word or a text to close).
  bool Busy() const { return decoder_.Busy() || !waiting_.empty(); }

  LanguageMode Mode() const { return text_.Mode(); }
  void SetMode(LanguageMode mode) { text_.SetMode(mode); }

 private:
  DecodeFeed& feed_;
  DecodedText text_;
  LookbackDecoder decoder_;
  void TakeEnvelope(double throughSeconds);

  std::deque<FedEdge> waiting_;          // handed over, not yet due
  std::vector<EnvelopePoint> envelope_;  // reused
  double lastSeconds_ = 0;               // the decoder's time so far
};

}  // namespace didada
