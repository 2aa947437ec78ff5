#include "decode/lookback_decoder.hpp"

#include <algorithm>
#include <cmath>

namespace didada {
namespace {

// How many runs the sender's centres count for against a word's own runs.
constexpr double kKnownPriorRuns = 3;
constexpr double kUnknownPriorRuns = 0.5;
// Marks classified before the sender counts as known.
constexpr int kMarksToKnow = 10;
// The FitCost below which a stretch's timing is taken as the sender's: a quarter of a unit's
// log off on average.
constexpr double kKnownFit = 0.06;
// A stretch of this many marks shows its own unit; one this far from the sender's (a ratio)
// is another sender.
constexpr int kMarksToCheck = 4;
constexpr double kOtherSenderRatio = 1.4;
// ... and only when its runs fit whole units of its own this much better (FitCost), and the
// detector's glitch-filtered estimate agrees: noise fits no unit.
constexpr double kBetterFit = 0.5;
// A sender not known yet: the held runs are decoded at a pause this long (seconds), or at a
// pause of five of their own units once this many marks are held.
constexpr double kUnknownPauseSeconds = 1.0;
constexpr double kUnknownPauseUnits = 5;
// A pause this many word gaps long ends the received text.
constexpr double kTextEndWordGaps = 1.6;
// A word gap longer than this many word gaps is a pause, not a sample of the sender's gap.
constexpr double kLearnWordGapsBelow = 1.5;
// More held runs than this are decoded at the next letter-sized pause.
constexpr std::size_t kMostHeldRuns = 80;
// A pause this many word gaps long ends the word whatever the stretch's own timing says.
constexpr double kSurelyWordGaps = 2;
// The detector's spectra span this much before the runs they show (seconds).
constexpr double kShownBeforeSeconds = 0.3;
constexpr double kShownKeptSeconds = 30;
// The envelope is kept this far before the held stretch: the pause before it shows the noise.
constexpr double kEnvelopeKeptSeconds = 5;
// The soft decoder's path starts this many units before the first detected mark, and needs
// the envelope this far into the pause after the last.
constexpr double kSoftLeadUnits = 3;
constexpr double kSoftLeastTrailUnits = 3;
// A pause after a mark this much weaker than the held stretch's strongest (-6 dB) may be a
// fade's trough, where the detector lost the marks, rather than a word gap: the stretch is held
// on over it, up to this many word gaps, and decoded whole from the envelope.
constexpr double kFadedShare = 0.5;
constexpr double kMostFadeHoldWordGaps = 3;
// Runs shorter than this share of the sender's shortest run of their level are glitches.
constexpr double kGlitchShare = 0.35;

}  // namespace

LookbackDecoder::LookbackDecoder(DecodeSink& sink, LookbackOptions options)
    : sink_(sink), options_(options), timing_(options.initialUnitSeconds) {}

void LookbackDecoder::OnEdge(double seconds, bool keyDown) {
  if (!started_) {
    started_ = true;
    down_ = keyDown;
    lastEdge_ = seconds;
    return;
  }
  if (keyDown == down_) return;
  Advance(seconds);
  const double length = seconds - lastEdge_;
  if (keyDown) {
    // A pause has ended.
    if (flushedInSpace_) {
      if (wordEndedInSpace_ && timing_.Known() && length < kLearnWordGapsBelow * timing_.WordGap()) {
        const KeyRun run{length, false};
        const ClassifiedRun kind{RunClass::WordGap, 1};
        timing_.Learn(std::span(&run, 1), std::span(&kind, 1));
      }
    } else if (heldMarks_ > 0) {
      held_.push_back({length, false});
    }
    if (heldMarks_ == 0) pauseStart_ = lastEdge_;
    flushedInSpace_ = false;
    wordEndedInSpace_ = false;
  } else {
    if (heldMarks_ == 0) heldStart_ = lastEdge_;
    held_.push_back({length, true});
    ++heldMarks_;
  }
  down_ = keyDown;
  lastEdge_ = seconds;
}

void LookbackDecoder::Advance(double seconds) {
  if (!started_ || down_) return;
  const double pause = seconds - lastEdge_;
  if (!flushedInSpace_ && heldMarks_ > 0) {
    bool flush = false;
    if (timing_.Known()) {
      flush = pause >= timing_.WordBoundary() ||
              (held_.size() > kMostHeldRuns && pause >= std::sqrt(timing_.ElementGap() * timing_.LetterGap()));
    } else {
      const double unit = SenderTiming::EstimateUnit(held_);
      flush = pause >= kUnknownPauseSeconds || (heldMarks_ >= kMarksToKnow && pause >= kUnknownPauseUnits * unit);
    }
    if (flush && options_.soft && pause < kMostFadeHoldWordGaps * timing_.WordGap() && Fading()) flush = false;
    if (flush) Flush(pause);
  }
  if (textOpen_ && flushedInSpace_ && pause >= kTextEndWordGaps * timing_.WordGap()) {
    if (!wordEndedInSpace_) {
      sink_.OnWordEnd();
      wordEndedInSpace_ = true;
    }
    CloseText();
  }
  if (pause >= options_.forgetSeconds && !forgotten_) {
    const double unit = timing_.Unit();
    timing_.Seed(unit);
    learntMarks_ = 0;
    forgotten_ = true;
  }
}

void LookbackDecoder::Flush(double endingSpace) {
  const bool shown = std::any_of(shown_.begin(), shown_.end(), [&](double t) {
    return t >= heldStart_ - kShownBeforeSeconds && t <= lastEdge_ + kShownBeforeSeconds;
  });
  if (options_.squelch && !shown) {
    held_.clear();
    heldMarks_ = 0;
    flushedInSpace_ = true;
    return;
  }
  if (timing_.Known()) MergeGlitches();
  // A stretch long enough to show its own unit, far from the sender's: another sender (or the
  // timing was learnt from noise); it is timed afresh.
  const double own = heldMarks_ >= kMarksToCheck ? SenderTiming::EstimateUnit(held_) : 0;
  const bool plausible = unitHint_ <= 0 || std::abs(std::log(own / unitHint_)) < std::log(kOtherSenderRatio);
  if (timing_.Known() && own > 0 && plausible &&
      std::abs(std::log(own / timing_.Unit())) > std::log(kOtherSenderRatio) &&
      SenderTiming::FitCost(held_, own) < kBetterFit * SenderTiming::FitCost(held_, timing_.Unit())) {
    timing_.Seed(own);
    learntMarks_ = 0;
  }
  if (!timing_.Known()) {
    // The detector's estimate or the stretch's own, whichever fits its runs better.
    double unit = unitHint_ > 0 ? unitHint_ : own;
    if (own > 0 && SenderTiming::FitCost(held_, own) < SenderTiming::FitCost(held_, unit)) unit = own;
    if (unit > 0) timing_.Seed(unit);
  }
  std::vector<KeyRun> runs = held_;
  runs.push_back({endingSpace, false});
  const std::vector<ClassifiedRun> classes =
      timing_.Classify(runs, timing_.Known() ? kKnownPriorRuns : kUnknownPriorRuns);
  // The stretch's own timing says the pause is not yet a word gap (the sender has slowed
  // down): wait for more of it, or for the next mark, which then continues the word.
  if (classes.back().kind != RunClass::WordGap && endingSpace < kSurelyWordGaps * timing_.WordGap()) return;

  if (options_.soft && DecodeSoftly(endingSpace)) return;
  CloseSoftWord();

  std::string sign;
  double margin = 1e9;
  const auto emit = [&] {
    if (sign.empty()) return;
    sink_.OnSign(sign, margin);
    textOpen_ = true;
    sign.clear();
    margin = 1e9;
  };
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    switch (classes[i].kind) {
      case RunClass::Dot:
      case RunClass::Dash:
        sign.push_back(classes[i].kind == RunClass::Dot ? '#' : '$');
        margin = std::min(margin, classes[i].margin);
        break;
      case RunClass::ElementGap:
        margin = std::min(margin, classes[i].margin);
        break;
      case RunClass::LetterGap:
        emit();
        break;
      case RunClass::WordGap:
        emit();
        sink_.OnWordEnd();
        break;
    }
  }
  emit();
  sink_.OnWordEnd();

  // The pause that closed the stretch is still growing: it is learnt when it ends.
  Learnt(held_, std::span(classes).first(held_.size()));
}

void LookbackDecoder::Learnt(std::span<const KeyRun> runs, std::span<const ClassifiedRun> classes) {
  timing_.Learn(runs, classes);
  learntMarks_ += static_cast<int>(std::count_if(runs.begin(), runs.end(), [](const KeyRun& r) { return r.mark; }));
  // Known only once its runs fit whole units well: a stretch garbled by noise leaves the sender
  // to be timed again from the next.
  if (learntMarks_ >= kMarksToKnow && SenderTiming::FitCost(runs, timing_.Unit()) < kKnownFit) timing_.MarkKnown();
  held_.clear();
  heldMarks_ = 0;
  flushedInSpace_ = true;
  wordEndedInSpace_ = true;
  forgotten_ = false;
}

bool LookbackDecoder::DecodeSoftly(double endingSpace) {
  if (envelope_.empty()) return false;
  // The path starts in the pause before the stretch, a few units back (the detector may have
  // missed a first weak element) but after what the last stretch decoded, and ends where the
  // envelope is known in the pause after it.
  const double unit = timing_.Unit();
  const double before = softWordEndOpen_ ? std::max(pauseStart_, softLastMarkEnd_) : pauseStart_;
  const double from = std::max(before + unit, heldStart_ - kSoftLeadUnits * unit);
  const double to = std::min(lastEdge_ + endingSpace, envelope_.back().seconds);
  if (envelope_.front().seconds > from || to < lastEdge_ + kSoftLeastTrailUnits * unit) return false;
  const auto first = std::lower_bound(envelope_.begin(), envelope_.end(), pauseStart_,
                                      [](const EnvelopePoint& point, double t) { return point.seconds < t; });
  const SoftStretch stretch{.envelope = std::span(first, envelope_.end()),
                            .from = from,
                            .to = to,
                            .pauseStart = pauseStart_,
                            .start = heldStart_,
                            .runs = held_,
                            .priorRuns = timing_.Known() ? kKnownPriorRuns : kUnknownPriorRuns,
                            .textStart = !textOpen_};
  if (!soft_.Decode(stretch, timing_, softDecode_)) return false;
  if (softWordEndOpen_) {
    // The pause that closed the last stretch, measured between the marks the envelope shows:
    // the detector's edges can stretch a letter gap past the word boundary (a weak element
    // begun late), and the envelope tells them apart.
    const double gap = softDecode_.firstMark - softLastMarkEnd_;
    const double bias = 0.5 * (timing_.Dot() - timing_.ElementGap());
    const bool wordGap = gap >= std::sqrt((timing_.LetterGap() + bias) * (timing_.WordGap() + bias));
    if (wordGap) sink_.OnWordEnd();
    softWordEndOpen_ = false;
    if (timing_.Known() && gap < kLearnWordGapsBelow * timing_.WordGap()) {
      const KeyRun run{gap, false};
      const ClassifiedRun kind{wordGap ? RunClass::WordGap : RunClass::LetterGap, 1};
      timing_.Learn(std::span(&run, 1), std::span(&kind, 1));
    }
  }
  for (std::size_t i = 0; i < softDecode_.signs.size(); ++i) {
    const SoftSign& sign = softDecode_.signs[i];
    sink_.OnSign(sign.elements, sign.margin);
    textOpen_ = true;
    if (sign.wordEnd && i + 1 < softDecode_.signs.size()) sink_.OnWordEnd();
  }
  Learnt(softDecode_.runs, softDecode_.classes);
  // Whether the stretch ended a word is told by where the next one begins (or the text ends).
  softWordEndOpen_ = true;
  softLastMarkEnd_ = softDecode_.lastMarkEnd;
  wordEndedInSpace_ = false;
  return true;
}

bool LookbackDecoder::Fading() const {
  // The peak level of each held mark; the last one well under the stretch's strongest.
  if (envelope_.empty() || heldMarks_ < 1) return false;
  double strongest = 0;
  double last = 0;
  double t = heldStart_;
  auto it = envelope_.begin();
  for (const KeyRun& run : held_) {
    if (run.mark) {
      double peak = 0;
      while (it != envelope_.end() && it->seconds < t) ++it;
      for (auto p = it; p != envelope_.end() && p->seconds <= t + run.seconds; ++p) {
        if (p->blanked <= 0) peak = std::max(peak, static_cast<double>(p->level));
      }
      strongest = std::max(strongest, peak);
      last = peak;
    }
    t += run.seconds;
  }
  return last < kFadedShare * strongest;
}

void LookbackDecoder::SignalShownAt(double seconds) {
  if (!shown_.empty() && shown_.back() == seconds) return;
  // Only the spectra of the held stretch matter: it is at most a word and a pause long.
  const auto old =
      std::find_if(shown_.begin(), shown_.end(), [&](double t) { return t >= seconds - kShownKeptSeconds; });
  shown_.erase(shown_.begin(), old);
  shown_.push_back(seconds);
}

void LookbackDecoder::OnEnvelope(std::span<const EnvelopePoint> points) {
  if (points.empty()) return;
  const double from = points.front().seconds;
  std::erase_if(envelope_, [&](const EnvelopePoint& point) { return point.seconds >= from; });
  // What lies before the held stretch (or the last pause) by more than this is of no use.
  // Nothing held: the last seconds only, however long the silence lasts.
  const double keepFrom = (heldMarks_ > 0 ? heldStart_ : points.back().seconds) - kEnvelopeKeptSeconds;
  const auto old = std::find_if(envelope_.begin(), envelope_.end(),
                                [&](const EnvelopePoint& point) { return point.seconds >= keepFrom; });
  envelope_.erase(envelope_.begin(), old);
  envelope_.insert(envelope_.end(), points.begin(), points.end());
}

void LookbackDecoder::MergeGlitches() {
  // A drop-out inside a mark, or a crackle inside a space, far shorter than the sender's
  // shortest run of that level, is part of the run around it.
  // Against the detector's unit too: a timing learnt too slow must not merge away the very
  // elements that would show the sender's real speed.
  const double hint = unitHint_ > 0 ? unitHint_ : 1e9;
  const double shortestSpace = kGlitchShare * std::min(timing_.ElementGap(), hint);
  const double shortestMark = kGlitchShare * std::min(timing_.Dot(), hint);
  std::vector<KeyRun> merged;
  merged.reserve(held_.size());
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const KeyRun& run = held_[i];
    const bool inside = !merged.empty() && i + 1 < held_.size();
    if (inside && run.seconds < (run.mark ? shortestMark : shortestSpace)) {
      merged.back().seconds += run.seconds + held_[i + 1].seconds;
      ++i;
      continue;
    }
    merged.push_back(run);
  }
  held_ = std::move(merged);
  heldMarks_ = static_cast<int>(std::count_if(held_.begin(), held_.end(), [](const KeyRun& r) { return r.mark; }));
}

void LookbackDecoder::CloseSoftWord() {
  if (!softWordEndOpen_) return;
  sink_.OnWordEnd();
  softWordEndOpen_ = false;
}

void LookbackDecoder::CloseText() {
  softWordEndOpen_ = false;
  sink_.OnTextEnd();
  textOpen_ = false;
}

void LookbackDecoder::Finish(double seconds) {
  if (!started_) return;
  if (down_) OnEdge(seconds, false);
  if (!flushedInSpace_ && heldMarks_ > 0) Flush(std::max(seconds - lastEdge_, timing_.WordGap()));
  if (textOpen_) {
    if (!wordEndedInSpace_) sink_.OnWordEnd();
    CloseText();
  }
}

std::pair<double, double> LookbackDecoder::DetectorUnitRange() const {
  constexpr double kLeastUnitShare = 0.55;
  constexpr double kMostUnitShare = 1.8;
  // Decoded from the envelope, the sender's timing is learnt from the runs the envelope shows
  // rather than from the detector's: it holds when noise talks the detector's unit up (at
  // 30-35 WPM in noise its window then grows until dots vanish), so it is kept closer. A slow
  // down of 1.7 times is still followed, over two words.
  constexpr double kMostUnitShareSoft = 1.5;
  const double unit = timing_.Unit();
  const double most = options_.soft && !envelope_.empty() ? kMostUnitShareSoft : kMostUnitShare;
  return {kLeastUnitShare * unit, timing_.Known() ? most * unit : 0};
}

std::string LookbackDecoder::Pending() const {
  std::string out;
  const double markBoundary = std::sqrt(timing_.Dot() * timing_.Dash());
  const double letterBoundary = std::sqrt(timing_.ElementGap() * timing_.LetterGap());
  for (const KeyRun& run : held_) {
    if (run.mark) {
      out.push_back(run.seconds > markBoundary ? '$' : '#');
    } else if (run.seconds > letterBoundary) {
      out.push_back(' ');
    }
  }
  return out;
}

}  // namespace didada
