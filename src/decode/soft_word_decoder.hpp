#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/envelope_point.hpp"
#include "decode/sender_timing.hpp"

namespace didada {

// One held stretch of code as the soft decoder is given it. Times are seconds of the stream.
struct SoftStretch {
  // The detector's envelope, in time order, covering [from, to].
  std::span<const EnvelopePoint> envelope;
  // The decoded path starts in a space at `from` and ends in one at `to`.
  double from = 0;
  double to = 0;
  // Where the pause before the stretch began: the envelope from there to `start` is noise.
  double pauseStart = 0;
  // The detector's runs of the stretch from `start` on, a mark first, alternating: they tell
  // roughly which points are marks, for the levels.
  double start = 0;
  std::span<const KeyRun> runs;
  // How many runs the sender's centres count for against the stretch's own marks when the
  // stretch's speed is read from them.
  double priorRuns = 3;
  // The stretch begins a received text (an over): its first word is a call sign more often than
  // not, which no table of words holds.
  bool textStart = false;
};

// A sign of the decoded path: "#" (dot) and "$" (dash) elements, its margin (as
// ClassifiedRun's: 0 in doubt, 1 and more clean), and whether a word gap follows it.
struct SoftSign {
  std::string elements;
  double margin = 0;
  bool wordEnd = false;
};

struct SoftDecode {
  std::vector<SoftSign> signs;
  // The decoded path's runs from its first mark to its last (seconds), with their classes,
  // for SenderTiming::Learn.
  std::vector<KeyRun> runs;
  std::vector<ClassifiedRun> classes;
  // Where the path's first mark begins and its last ends (stream seconds).
  double firstMark = 0;
  double lastMarkEnd = 0;
};

// Decodes a stretch from the envelope itself rather than from a threshold's edges:
//  1. each point's log-likelihood of mark against space under a Rice / Rayleigh model of the
//     envelope, with the noise spread from the stretch's spaces and the pause before it and the
//     key-down amplitude followed along the stretch from its marks (fading), weighed down by
//     the points' correlation (the detector's window is half a unit) and by what the impulse
//     blanker took out;
//  2. those summed into ticks of an eighth of a unit;
//  3. a Viterbi search over every segmentation into alternating mark and space runs
//     (explicit durations around the sender's centres at the stretch's own speed, log-normal: a
//     keyer's tight spread mixed with a hand's wide one),
//     whose marks walk the Morse tree of the signs the receive table knows (and of every code
//     up to five elements, far less likely: a sign no table knows comes out as keyed); letter
//     and word gaps close signs. Within a letter, the paths through every start of a run that
//     begins where the blanker took the envelope out, or in a fade (after the letter's first
//     element), are summed rather than the best taken: there the envelope cannot place edges.
//  4. each word in doubt (a sign not clean, or a crash or a fade in it), and two words whose gap
//     a crash or a fade hid, forced through their ticks again as each of the operators' own words
//     (WordLexicon) a few elements from them: one that explains the envelope nearly as well is
//     taken (never clean). Not a text's first word: an over begins with a call sign.
// A sign's margin is the least, over its marks and inner gaps, of the run's timing margin and
// of its evidence for its own level over a clear amount: a run bridged by timing alone (faded,
// blanked) is never clean. The speed is the sender's, moved by the stretch's detected marks;
// searching two more speeds (0.8 and 1.25 times) per stretch cost three times the work and
// decoded the field corpus no better.
// Pure, no threads; the working vectors are kept between calls. One instance per decoder.
class SoftWordDecoder {
 public:
  SoftWordDecoder();

  // Decodes `stretch` against the sender's `timing`; false when the envelope shows nothing
  // that could be decoded (no mark found, or levels not measurable).
  bool Decode(const SoftStretch& stretch, const SenderTiming& timing, SoftDecode& out);

 private:
  struct Centres {
    double unit = 0;  // seconds, also the dot and the element gap
    double dash = 0;
    double letterGap = 0;
    double wordGap = 0;
  };
  Centres StretchCentres(const SoftStretch& stretch, const SenderTiming& timing) const;
  bool Levels(const SoftStretch& stretch, double window);
  void Upper(const SoftStretch& stretch, double window);
  void Ticks(const SoftStretch& stretch, double window);
  // The duration tables of a stretch's runs, from its centres: built once, for Search and Rescore.
  struct Tables;
  // The path's words against the operators' own (WordLexicon): a word in doubt that one of them
  // explains nearly as well is taken as that word.
  void Rescore(const Tables& tables, bool textStart, SoftDecode& out);
  // One run of a word forced through a stretch of ticks: a mark (dot or dash) or a gap (element
  // or letter), with the tree's share for what it closes or opens (log).
  struct WordRun {
    bool mark = false;
    bool dash = false;
    bool letterGap = false;
    bool wordGap = false;
    bool firstOfLetter = false;
    float share = 0;
  };
  // The runs of a word of these signs into forcedRuns_ (and lastClose_), a word gap after sign
  // `wordAfter` if that is one of them.
  static constexpr std::size_t kNoWordGap = static_cast<std::size_t>(-1);
  void WordRuns(std::span<const std::string> signs, bool trail, std::size_t wordAfter = kNoWordGap);
  // The best score of forcedRuns_ keyed from tick `from` (a mark ends there, or the stretch's
  // lead-in runs on) to `to` (a mark begins there, or the stretch ends): the same evidence,
  // durations and shares as Search.
  double Forced(int from, int to, bool leadIn, bool trail, const Tables& tables);
  bool BlankedStart(int from) const;
  bool FadedStart(int from) const;
  void Search(const Tables& tables);
  void Trace(const Centres& centres, SoftDecode& out);

  // The stretch's levels: the noise's Rayleigh spread and the key-down amplitude at the
  // middle of each detected mark (seconds, amplitude), both in the envelope's units.
  double sigma_ = 0;
  std::vector<std::pair<double, double>> amplitudes_;
  std::vector<float> scratch_;
  std::vector<float> block_;
  // The key-down amplitude followed along the envelope (one per envelope point) and its
  // working vectors.
  std::vector<double> upper_;
  std::vector<double> powerSum_;
  std::vector<int> powerCount_;
  std::vector<double> smoothed_;
  std::vector<std::size_t> queue_;

  // Ticks: the evidence for a mark in each (log-likelihood ratio), summed from the start.
  double tickSeconds_ = 0;
  double from_ = 0;
  std::vector<double> evidence_;
  std::vector<double> cumulative_;
  std::vector<std::uint8_t> hidden_;  // 1: the blanker took some of a tick's point's window out
  std::vector<std::uint8_t> faint_;   // 1: a tick's point's key-down amplitude is in a fade
  std::vector<int> hiddenCount_;      // hidden ticks before each tick

  // Viterbi tables, tick-major: best log-likelihood of a path whose mark (space) ends at the
  // tick with the letter so far at the node, and the length of that last run in ticks. The
  // letter and word gaps go to the root row, which also remembers the sign they closed and
  // the gap's kind.
  std::vector<float> markScore_;
  std::vector<std::uint8_t> markLength_;
  std::vector<float> spaceScore_;
  std::vector<std::uint8_t> spaceLength_;
  std::vector<std::int16_t> rootFrom_;     // the sign node a root space closed (-1: lead-in)
  std::vector<std::uint8_t> rootWordGap_;  // 1: that space was a word gap
  int endTick_ = -1;
  int endNode_ = -1;
  // The path's signs' first mark start and last mark end (ticks), and Rescore's working vectors.
  std::vector<std::pair<int, int>> signTicks_;
  std::vector<WordRun> forcedRuns_;
  float lastClose_ = 0;
  std::vector<float> forcedFrom_;
  std::vector<float> forcedTo_;
  std::vector<std::string> word_;
  std::string code_;
  std::vector<SoftSign> rescored_;
};

}  // namespace didada
