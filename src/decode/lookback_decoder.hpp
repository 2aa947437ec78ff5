#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/envelope_point.hpp"
#include "decode/sender_timing.hpp"
#include "decode/soft_word_decoder.hpp"

namespace didada {

// Where the decoder's signs go, in the order they were keyed.
class DecodeSink {
 public:
  // A sign as "#" (dot) and "$" (dash) elements, with the smallest margin of its elements and
  // of the gaps inside it (see ClassifiedRun): how clean it was.
  virtual void OnSign(std::string_view elements, double margin) = 0;
  // The pause after the last sign was a word gap.
  virtual void OnWordEnd() = 0;
  // The pause has grown past a word gap: the received text is complete.
  virtual void OnTextEnd() = 0;

 protected:
  ~DecodeSink() = default;
};

struct LookbackOptions {
  // The unit taken for a sender nothing is known of yet, until their own code shows it.
  double initialUnitSeconds = 0.06;
  // After this much silence the sender is forgotten: the next code is timed afresh.
  double forgetSeconds = 30;
  // Drop stretches the detector never saw a tone in (SignalShownAt).
  bool squelch = true;
  // Where the detector's envelope is given (OnEnvelope), each held stretch is decoded from it
  // rather than from the edges alone.
  bool soft = true;
};

// Decodes key edges into signs with a look-back: the runs of the current word are held until
// the pause after it, then classified together against the sender's timing (SenderTiming),
// whose centres the word's own dots and dashes pull first. So a word is out one word gap after
// it ends, and a change of speed is read from the word that shows it. The sender's timing is
// kept across silences (an over after a pause decodes from its first element); a sender not
// known yet is held until ten marks have shown the speed, or the first pause of a second.
// Where the detector's envelope covers a held stretch (and the soft option is on), the stretch
// is decoded from the envelope (SoftWordDecoder) and the edges only tell roughly where its
// marks are; the word end after it is then told by where the next stretch's first mark begins.
// A pause after a mark far weaker than the stretch's strongest is held over (up to three word
// gaps): under fast fading it is a trough the detector keyed nothing in, and the envelope
// decodes the stretch across it better than two fragments apart.
// Pure: no clock, no threads; times are seconds of the stream, in order.
class LookbackDecoder {
 public:
  explicit LookbackDecoder(DecodeSink& sink, LookbackOptions options = {});

  // The key went down (`keyDown`) or up at `seconds`.
  void OnEdge(double seconds, bool keyDown);
  // No edge came before `seconds`: pauses that have grown long enough close words and texts.
  void Advance(double seconds);
  // The end of the stream at `seconds`: everything held is decoded and the text closed.
  void Finish(double seconds);
  // The detector's envelope up to now, in time order; a point earlier than one given before
  // replaces the points from its time on. Given before the edges it covers.
  void OnEnvelope(std::span<const EnvelopePoint> points);

  // The unit the signal's detector has measured, for a sender not known yet.
  void SetUnitHint(double unitSeconds) { unitHint_ = unitSeconds; }
  // The signal's detector last saw the tone stand clearly out of the noise at `seconds`. With
  // the squelch on, a stretch of runs during which it never did is noise and is dropped.
  void SignalShownAt(double seconds);

  // The signs held for the look-back, as the current timing would read them now ("#"/"$",
  // signs parted by spaces): what a display shows as pending.
  std::string Pending() const;
  const SenderTiming& Timing() const { return timing_; }
  // The unit range (seconds, least and most; 0: no limit) the signal's detector is to keep
  // to: a sender changes speed by at most about 1.7 times at once, so noise cannot talk the
  // detector's unit up, nor lost dots talk it down.
  std::pair<double, double> DetectorUnitRange() const;
  // True while runs are held or a received text is open.
  bool Busy() const { return heldMarks_ > 0 || textOpen_; }

 private:
  void Flush(double endingSpace);
  // Decodes the held stretch from the envelope and reports it; false (nothing reported) when
  // the envelope does not cover it or shows no sign.
  bool DecodeSoftly(double endingSpace);
  // The stretch decoded as these runs: the sender's timing learns them and the held runs go.
  void Learnt(std::span<const KeyRun> runs, std::span<const ClassifiedRun> classes);
  void CloseText();
  // The held stretch's last mark stood far under its strongest: the signal is fading.
  bool Fading() const;
  // A softly decoded stretch left its word end open: it is closed now.
  void CloseSoftWord();
  void MergeGlitches();

  DecodeSink& sink_;
  LookbackOptions options_;
  SenderTiming timing_;
  double unitHint_ = 0;
  std::vector<double> shown_;            // recent times the tone was shown, oldest first
  std::vector<EnvelopePoint> envelope_;  // the detector's envelope over the held stretch and before
  double heldStart_ = 0;                 // where the first held mark began
  double pauseStart_ = 0;                // where the pause before it began
  SoftWordDecoder soft_;
  SoftDecode softDecode_;
  bool softWordEndOpen_ = false;  // the last stretch was decoded softly; its word end not yet told
  double softLastMarkEnd_ = 0;    // where its last mark ended
  std::vector<KeyRun> held_;
  int heldMarks_ = 0;
  int learntMarks_ = 0;  // marks classified since the sender was last forgotten
  bool started_ = false;
  bool down_ = false;
  double lastEdge_ = 0;
  bool flushedInSpace_ = false;  // the pause now going on has closed the held runs
  bool wordEndedInSpace_ = false;
  bool textOpen_ = false;
  bool forgotten_ = false;
};

}  // namespace didada
