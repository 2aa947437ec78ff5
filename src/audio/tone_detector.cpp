#include "audio/tone_detector.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace didada {
namespace {

// The filtered stream runs at about 2 kHz: 0.5 ms steps, far finer than a unit at any
// speed a hand or a keyer sends.
constexpr double kFilteredRateHz = 2000;

// Lengths in units of the received speed.
constexpr double kFilterUnits = 0.5;            // matched-filter window
constexpr double kSpikeUnits = 0.5;             // shorter changes of state are not edges
constexpr double kShortestUnitSeconds = 0.012;  // 100 WPM
constexpr double kLongestUnitSeconds = 0.3;     // 4 WPM
constexpr int kLongestFilter = 512;             // filtered samples; below the ring size
// The spectrum averages a few hundred milliseconds: when it first shows a tone, the over began
// up to this long ago (filtered samples, 0.6 s), and that much is filtered again at the pitch.
constexpr int kReplayFiltered = 1200;
// ... and its levels seeded from these shares of the envelope found there (a share of the
// samples, sorted): the noise below the lowest third, the signal at its loudest.
constexpr double kReplayNoiseShare = 0.3;
constexpr double kReplaySignalShare = 0.97;
constexpr std::size_t kRunsBeforeEstimate = 8;
constexpr double kLargestUnitStep = 1.3;
constexpr double kQuickUnitStep = 1.5;
// ... and changes of state down to this many units count, so the dots of a sender who has
// just speeded up are not taken for spikes (the decoder merges what is shorter than its own).
constexpr double kQuickSpikeUnits = 0.35;
constexpr double kQuickSpikeSnrDb = 17;
constexpr double kSettleSeconds = 0.5;
constexpr double kShownSeconds = 0.5;
constexpr double kRegenerateBelowUnits = 5;

// Thresholds as fractions of the way from the noise floor to the key-down level; the edge is
// dated back by where on the filter's ramp the threshold was met (EdgeSample).
constexpr double kOnFraction = 0.6;
constexpr double kOffFraction = 0.4;
// The key-down level must stand this far above the noise floor (amplitudes) before anything is
// keyed: in a fade's trough the level tracked sinks onto the noise's peaks, which then key
// (2 let through more of that than it saved of weak signals: at −3 dB it lost more).
constexpr double kLeastContrast = 2.5;
// With the levels in dB (ToneDetectorOptions::levelsInDb): the thresholds at these shares of
// the signal's height over the noise floor in dB, so a signal 25 dB over the floor keys from
// 12.5 dB and one fading towards the floor keeps keying, its edges still dated on the
// filter's ramp (EdgeSample).
constexpr double kOnShareDb = 0.5;
constexpr double kOffShareDb = 0.45;
// The signal's peak rises within 2 ms (the matched filter has smoothed the envelope already)
// and, while keyed, falls by up to 60 dB a second: as fast as a fade of 20 dB at 1 Hz moves at
// its steepest, so each element is judged against its own level (40 dB/s lost a fifth more
// of a 1 Hz fade, 100 dB/s more of the speed jumps and of weak static signals). Over the gaps
// it falls 5 dB a second (10 keyed more noise, 0.5 lost more of the fade).
constexpr double kSignalAttackSeconds = 0.002;
constexpr double kSignalReleaseDbPerSecond = 60;
constexpr double kGapDecayDbPerSecond = 5;
// Nothing keys while the peak stands under this over the noise floor (a fade's trough: the
// peak then rides on the noise's own peaks, which reach some 6–8 dB over its mean amplitude);
// 10 and 12 lost the weaker ends of every fade, 6 keyed its trough.
constexpr double kLeastContrastDb = 8;
// Runs keyed under this contrast teach nothing of the speed: near a trough elements split and
// shorten, and a few words of them talked the unit down to its shortest, after which the
// noise itself keyed.
constexpr double kTeachContrastDb = 14;
// And key-down never from under this over the noise floor: a weak peak held over a pause (the
// last element near a trough) would put the threshold where the noise's own peaks reach it
// (a stray E after an over); 7 cost the fades a tenth of their letters.
constexpr double kLeastOnDb = 5;
// A noise floor this far under the peak counts as this far: on a clean signal (digital
// silence between elements) the thresholds still stand somewhere.
constexpr double kWidestRangeDb = 40;

// The spectrum shows a tone when its power is this far above the band's median; once found,
// a weaker ratio keeps it for a while (word spaces, fading).
constexpr double kFoundRatio = 5.0;
constexpr double kKeepRatio = 2.5;
// A drifting tone is followed within this distance, as long as it stands out of the noise
// there; a tone elsewhere takes over only when it is gone or far stronger, after several
// spectra.
constexpr double kFollowHz = 30.0;
// A pitch is acquired only from spectra averaged over this long since the input began or came
// back from silence.
constexpr double kAcquireAfterSeconds = 0.3;
// Without the lock on the acquired signal: the strongest tone is followed within this distance.
constexpr double kOldFollowHz = 20.0;
constexpr double kTakeOverFactor = 4.0;
constexpr int kTakeOverSpectra = 3;
constexpr int kTakeOverPresentSpectra = 16;
// With the lock on the acquired signal, a pause of the signal shorter than this (the other
// station's over) keeps the lock on its pitch, once this many spectra have shown it (a lock
// on a noise peak is not kept).
constexpr double kLockThroughPauseSeconds = 15;
constexpr int kConfirmSpectra = 8;

// Time constants of the level trackers, seconds.
constexpr double kPeakDecaySeconds = 2.0;
// A second after the last key-down the signal's level is held, falling only this fast, so the
// next over after a pause starts against the level the last one had (and a fade in between
// is still followed); dB per second.
constexpr double kPauseSeconds = 1.0;
constexpr double kPauseDecayDbPerSecond = 0.5;
constexpr double kLevelSeconds = 0.4;
// The key-down level follows twice as fast as the noise floor: a fade moves the signal, not
// the band's noise (the field corpus decoded far better so with the regenerating receiver and
// the hard decisions; only ebook texts at −6 dB lost 1–2 % of their letters).
constexpr double kMarkLevelSeconds = 0.2;
constexpr double kAttackSeconds = 0.01;
// How long the fast attack lasts from the first key-down after a pause of kPauseSeconds.
constexpr double kAttackAfterPauseSeconds = 1.0;

constexpr float kDcPole = 0.995f;
// Input this near full scale (1) is clipped.
constexpr float kClippedLevel = 0.99f;

// The impulse blanker, on the wideband input before the narrow filter. Static crashes stand
// 20–40 dB over the tone for 2–20 ms: the power over the last 2 ms against the band's
// tracked level shows them, and those samples (and a margin either side) are left out.
// Both are measured above every pitch the detector can follow (a 4th-order high-pass at
// kWideHighPassHz, 35 dB down at 1200 Hz): a crash is wideband and shows there, a tone does
// not, so a strong signal's first dot after a pause never stands out of the level like a
// crash, and a crash that clips a strong signal (the tone then holds most of the power the
// sum can have) still stands far out of the band's noise above it.
// 10 dB: white noise over 2 ms above the pitches (some 6 degrees of freedom at 8 kHz) never
// reaches it; over 1 ms it dipped under the end of a blank so often that a step of the band's
// level was blanked in pieces and never taken for the new level.
constexpr double kWideHighPassHz = 2400;
constexpr double kBurstSeconds = 0.002;
constexpr double kBlankRatio = 10;
constexpr double kBlankMarginSeconds = 0.002;
// Blanking is armed only while the band above the pitches holds noise like this much of the
// receiver's passband (white noise there holds 1600 Hz of it at 8 kHz, noise through a
// 300-2700 Hz filter some 300 Hz, through a CW filter nothing),
constexpr double kLeastWideBandHz = 100;
// (the passband's noise followed down at once and up by this factor a second, from one crash
// to the next)
constexpr double kQuietDensityRise = 2;
// and once the band's level has been learnt from this much signal (a mean over
// kWideRiseSeconds until then).
constexpr double kWideArmSeconds = 0.5;
constexpr double kWideRiseSeconds = 0.3;
// Then the level steps down by e in this time at most (some 40 dB a second), and up this
// many times as fast: it settles where a seventh of the powers lie above it. The median would
// sit in the gaps of a strong keyed signal (key-down mostly under half the time) and its
// key-down stand 10 dB out of it over weak noise.
constexpr double kWideSlewSeconds = 0.1;
constexpr double kWideRiseSteps = 6;
// Power this far under the level is silence, not band noise; this long of it, and the level
// is learnt afresh.
constexpr double kSilentShare = 0.01;
constexpr double kSilenceSeconds = 0.05;
// The input itself is silent under this power (-70 dB of full scale, over the burst's time): a
// muted receiver, a sound input nothing plays into. After kSilenceSeconds of it, an input that
// has stood out of it kResumeSeconds, with this share of its power above the pitches, has come
// back (a receiver unmuted after the station's own over, a sound input once something plays
// into it), and the levels are learnt afresh from there: against the silence's floor the band's
// noise coming on would key as long marks over the first letters. Band noise is wideband:
// above the pitches lie 39 % of white noise's power at 8 kHz (90 % at 48 kHz), 13 % (17 %) of
// noise through a 300-2700 Hz filter; a tone keyed out of silence leaks nothing there, one
// clipped to a square wave 5 % (8 %).
constexpr double kSilentPower = 1e-7;
constexpr double kResumeSeconds = 0.03;
constexpr double kResumeWideShare = 0.1;
// ... or whose spectrum over 200-2500 Hz fills this much: noise through a CW filter of 500 Hz
// (with nothing above the pitches) some 250 Hz, a tone, clipped or not, under 100 Hz.
constexpr double kResumeSpreadHz = 150;
constexpr double kSpreadLowHz = 200;
constexpr double kSpreadHighHz = 2500;
// A crash's tail lasts while the burst's power above the pitches stands this many times over
// the band's mean there (white noise's seldom does), and no longer than the longest blank (a
// step of the band's level ends it); that mean follows the band over this time.
constexpr double kTailEndRatio = 2;
constexpr double kFloorSeconds = 0.5;
// A window with less than this share blanked is whole (the running sums' rounding); one whose
// middle half has more than this share blanked says nothing of the signal.
constexpr double kUnblankedShare = 1e-6;
constexpr double kHiddenShare = 0.9;
// A window with at least this share blanked is measured unblanked (0.7 and 0.2 decoded the
// crashes worse).
constexpr double kMostlyBlankedShare = 0.5;
// With less than this share of its samples unclipped, a window shows too little of the tone to
// measure it (0.3 decoded the crashes worse): its noise, in the floor's power, then makes its
// evidence nothing.
constexpr double kLeastUnclippedShare = 0.1;
constexpr double kClippedNoise = 1e6;
// A burst longer than this is no crash but a new level of the band. Two crashes one after the
// other, clipped, last 60 ms (which let both through).
constexpr double kLongestBlankSeconds = 0.12;

}  // namespace

ToneDetector::ToneDetector(int sampleRate, ToneDetectorOptions options)
    : sampleRate_(sampleRate),
      options_(options),
      search_(sampleRate),
      decimation_(std::max(1, static_cast<int>(std::lround(sampleRate / kFilteredRateHz)))),
      filteredRate_(static_cast<double>(sampleRate) / decimation_),
      peakDecay_(std::exp(-1.0 / (kPeakDecaySeconds * filteredRate_))),
      pauseDecay_(std::pow(10.0, -kPauseDecayDbPerSecond / 20 / filteredRate_)),
      levelWeight_(1.0 / (kLevelSeconds * filteredRate_)),
      markWeight_(1.0 / (kMarkLevelSeconds * filteredRate_)),
      releaseStep_(std::pow(10.0, -kSignalReleaseDbPerSecond / 20 / filteredRate_)),
      gapDecay_(std::pow(10.0, -kGapDecayDbPerSecond / 20 / filteredRate_)),
      signalAttack_(std::min(1.0, 1.0 / (kSignalAttackSeconds * filteredRate_))),
      leastContrast_(std::pow(10.0, kLeastContrastDb / 20)),
      teachContrast_(std::pow(10.0, kTeachContrastDb / 20)),
      leastOn_(std::pow(10.0, kLeastOnDb / 20)),
      widestRange_(std::pow(10.0, -kWidestRangeDb / 20)),
      attackWeight_(std::min(1.0, 1.0 / (kAttackSeconds * filteredRate_))),
      burstWeight_(std::min(1.0, 1.0 / (kBurstSeconds * sampleRate))),
      wideRise_(1.0 / (kWideRiseSeconds * sampleRate)),
      wideStep_(std::exp(1.0 / (kWideSlewSeconds * sampleRate))),
      wideRiseStep_(std::pow(wideStep_, kWideRiseSteps)),
      floorWeight_(1.0 / (kFloorSeconds * sampleRate)),
      silenceSamples_(static_cast<std::int64_t>(kSilenceSeconds * sampleRate)),
      resumeSamples_(static_cast<std::int64_t>(kResumeSeconds * sampleRate)),
      densityRise_(std::pow(kQuietDensityRise, search_.HopSeconds())),
      wideArmSamples_(static_cast<std::int64_t>(kWideArmSeconds * sampleRate)),
      blankMargin_(static_cast<int>(std::lround(kBlankMarginSeconds * sampleRate))),
      blankLead_(static_cast<int>(std::lround((kBlankMarginSeconds + kBurstSeconds) * sampleRate))),
      longestBlank_(static_cast<std::int64_t>(kLongestBlankSeconds * sampleRate)),
      unit_(options.initialUnitSeconds * filteredRate_) {
  delay_.resize(static_cast<std::size_t>(longestBlank_) + 1);
  // A Butterworth high-pass as two sections (bilinear transform); never above 0.4 of the
  // sample rate, where the transform would fold it.
  const double w0 = 2 * std::numbers::pi * std::min(kWideHighPassHz, 0.4 * sampleRate) / sampleRate;
  const std::array<double, 2> q = {0.54119610, 1.30656296};
  for (std::size_t k = 0; k < highPass_.size(); ++k) {
    const double alpha = std::sin(w0) / (2 * q[k]);
    const double a0 = 1 + alpha;
    Biquad& section = highPass_[k];
    section.b0 = section.b2 = (1 + std::cos(w0)) / 2 / a0;
    section.b1 = -(1 + std::cos(w0)) / a0;
    section.a1 = -2 * std::cos(w0) / a0;
    section.a2 = (1 - alpha) / a0;
  }
  if (options_.lockOnAcquired && options_.fixedPitchHz <= 0) {
    recent_.assign(static_cast<std::size_t>((kReplayFiltered + 1) * decimation_), Delayed{});
  }
  envelopeStep_ = std::max(1, static_cast<int>(std::lround(kEnvelopeStepSeconds * filteredRate_)));
  unit_ = std::clamp(unit_, kShortestUnitSeconds * filteredRate_, kLongestUnitSeconds * filteredRate_);
  SetFilterLength(static_cast<int>(std::lround(kFilterUnits * unit_)));
  if (options_.fixedPitchHz > 0) {
    Retune(options_.fixedPitchHz);
    locked_ = true;
  }
}

void ToneDetector::Retune(double hz) {
  pitchHz_ = hz;
  step_ = std::polar(1.0, -2 * std::numbers::pi * hz / sampleRate_);
}

void ToneDetector::Process(std::span<const float> samples, std::vector<ToneEdge>& edges) {
  for (const float x : samples) {
    const float y = x - dcPrevious_ + kDcPole * dcOut_;
    dcPrevious_ = x;
    dcOut_ = y;
    Delayed& slot = delay_[static_cast<std::size_t>(taken_) % delay_.size()];
    slot = Blank(y);
    slot.clipped = std::abs(x) >= kClippedLevel;
    ++taken_;
    // All that follows runs the blanker's decision time behind, so a burst found too long for
    // a crash is let through whole (Blank).
    if (taken_ - mixed_ >= static_cast<std::int64_t>(delay_.size())) Feed(edges);
  }
}

void ToneDetector::Feed(std::vector<ToneEdge>& edges) {
  const Delayed sample = delay_[static_cast<std::size_t>(mixed_) % delay_.size()];
  if (!recent_.empty()) {
    recent_[static_cast<std::size_t>(mixed_) % recent_.size()] = sample;
  }
  ++mixed_;
  if (sample.resumed) resumedSample_ = mixed_ - 1;
  // The spectrum takes every sample, unblanked: a crash spreads over the whole band, so the
  // median it is measured against rises with the tone's power and the pitch stays found.
  if (search_.Push(sample.y)) OnSpectrum();
  if (justLocked_) {
    justLocked_ = false;
    Replay(edges);  // this sample included
    return;
  }
  Mix(sample, edges);
}

void ToneDetector::WatchSilence(double wholePower, double widePower) {
  whole_ += burstWeight_ * (wholePower - whole_);
  if (whole_ <= kSilentPower) {
    if (++quietSamples_ >= silenceSamples_) silenced_ = true;
    resumedAt_ = -1;
    return;
  }
  quietSamples_ = 0;
  if (!silenced_) return;
  if (resumedAt_ < 0) {
    resumedAt_ = taken_;
    resumeWide_ = resumeWhole_ = 0;
  }
  resumeWide_ += widePower;
  resumeWhole_ += wholePower;
  if (taken_ - resumedAt_ < resumeSamples_) return;
  // Still waiting in the delay: the resume is confirmed well within the longest blank.
  if (resumeWide_ >= kResumeWideShare * resumeWhole_ || ResumedSpread() >= kResumeSpreadHz) {
    delay_[static_cast<std::size_t>(resumedAt_) % delay_.size()].resumed = true;
  }
  silenced_ = false;
  resumedAt_ = -1;
}

double ToneDetector::ResumedSpread() {
  // The spectrum of the samples since the input came back (still in the delay), Hann-windowed,
  // in bins of their own length over the band a receiver passes; its participation ratio
  // (Σp)²/Σp² is how many bins the power fills.
  const std::int64_t n = taken_ - resumedAt_;
  const double binHz = static_cast<double>(sampleRate_) / static_cast<double>(n);
  windowed_.clear();
  for (std::int64_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    windowed_.push_back(hann * static_cast<double>(delay_[static_cast<std::size_t>(resumedAt_ + i) % delay_.size()].y));
  }
  double total = 0;
  double squares = 0;
  for (auto k = static_cast<std::int64_t>(std::ceil(kSpreadLowHz / binHz));
       static_cast<double>(k) * binHz <= kSpreadHighHz; ++k) {
    const std::complex<double> step =
        std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
    std::complex<double> turn = 1;
    std::complex<double> sum = 0;
    for (const double x : windowed_) {
      sum += x * turn;
      turn *= step;
    }
    const double power = std::norm(sum);
    total += power;
    squares += power * power;
  }
  return squares > 0 ? total * total / squares * binHz : 0;
}

ToneDetector::Delayed ToneDetector::Blank(float y) {
  const double high = highPass_[1](highPass_[0](y));
  const double power = high * high;
  WatchSilence(static_cast<double>(y) * y, power);
  const float above = floorAbove_ > 0 ? static_cast<float>(power / floorAbove_) : 0.0f;
  burst_ += burstWeight_ * (power - burst_);
  // Nor while the band above the pitches carries far less noise than a receiver's passband
  // (behind a CW filter it carries none): a crash there would be the filter's leakage.
  const bool wideBand = quietDensity_ <= 0 || floorAbove_ >= kLeastWideBandHz * quietDensity_;
  const bool armed = wideSamples_ >= wideArmSamples_ && wideBand;
  if (blanking_) {
    if (burst_ < 0.5 * kBlankRatio * wide_) {
      blanking_ = false;
      blankEnd_ = taken_;
      marginLeft_ = blankMargin_;
      tail_ = true;
    } else if (taken_ - blankSince_ >= longestBlank_) {
      // Too long for a crash: the band's level has risen (a strong signal after a pause, the
      // gain turned up). Take it as the new level, and let the samples through after all:
      // they are all still waiting in the delay. Whatever it was (crashes one after another
      // outlast the longest blank too), it is that much noise over the floor above the pitches,
      // so the envelope's points say so, and a new level's first moments (or the rest of the
      // crashes) are a tail until the burst falls back near the floor.
      blanking_ = false;
      marginLeft_ = 0;  // of a part that dipped under the threshold: let through too
      wideBefore_ = wide_;
      wide_ = burst_;
      for (std::int64_t i = blankSince_; i < taken_; ++i) {
        Delayed& waiting = delay_[static_cast<std::size_t>(i) % delay_.size()];
        waiting.blanked = false;
        waiting.excess = std::max(0.0f, waiting.above - 1);
        waiting.above = 0;
      }
      tail_ = true;
      blankEnd_ = taken_;
    }
  } else if (armed && burst_ > kBlankRatio * wide_) {
    blanking_ = true;
    // The burst's power rose over the threshold only some way into the crash: its start,
    // still waiting in the delay, is blanked too, so no sliver of it reaches the filter.
    const std::int64_t lead = std::max(mixed_, taken_ - blankLead_);
    for (std::int64_t i = lead; i < taken_; ++i) delay_[static_cast<std::size_t>(i) % delay_.size()].blanked = true;
    // A burst soon after the last one is the same: a step of the band's level in noise
    // dips under the threshold now and then.
    if (taken_ - blankEnd_ > longestBlank_ / 2) blankSince_ = lead;
  }
  if (blanking_) return {y, true, 0, above};
  if (marginLeft_ > 0) {
    --marginLeft_;
    return {y, true, 0, above};
  }
  // The crash's tail under the threshold still passes: how far it stands over the band's
  // floor says how much noisier the filter's window is for it (a white crash brings the same
  // power at the pitch as above it). It teaches the levels nothing.
  if (tail_ && floorAbove_ > 0 && burst_ > kTailEndRatio * floorAbove_ && taken_ - blankEnd_ < longestBlank_) {
    return {y, false, static_cast<float>(burst_ / floorAbove_ - 1)};
  }
  tail_ = false;
  // The wideband level: a high quantile of the burst's power, moving by a small
  // factor a sample, so crashes (a few per cent of the time) cannot pull it up. Digital
  // silence (a clean signal's gaps, a squelched receiver) teaches nothing, and once it has
  // lasted a while the level is learnt afresh before anything is blanked: a band without
  // noise has no crashes, and a clean signal's key-down after a pause (a fade having come up
  // meanwhile) must not stand out of the old level like one.
  floorAbove_ += floorWeight_ * (power - floorAbove_);
  if (wideBefore_ > 0 && burst_ < 0.5 * kBlankRatio * wideBefore_ && burst_ > kSilentShare * wideBefore_) {
    // Back where a blank of the band's level before a long burst would have ended, yet no
    // silence against it: the burst was crashes after all (two or three in a row outlast the
    // longest blank). Kept, the crashes' level would let the next ones through while it
    // decays, and taken for silence the band's own noise would disarm the blanker for good.
    wide_ = wideBefore_;
    wideBefore_ = 0;
  }
  if (burst_ <= kSilentShare * wide_) {
    if (++silentSamples_ >= silenceSamples_) {
      wideSamples_ = 0;
      wideBefore_ = 0;
    }
    return {y};
  }
  silentSamples_ = 0;
  ++wideSamples_;
  if (!armed) {
    wide_ += wideRise_ * (burst_ - wide_);
  } else {
    wide_ *= burst_ > wide_ ? wideRiseStep_ : 1 / wideStep_;
  }
  return {y};
}

void ToneDetector::Mix(const Delayed& sample, std::vector<ToneEdge>& edges) {
  if (sample.resumed) {
    anyLevel_ = false;
    levelsFrom_ = std::max(levelsFrom_, filtered_ + filterLength_);
  }
  const std::complex<double> mixed = static_cast<double>(sample.y) * phasor_;
  if (sample.blanked) {
    ++dumpBlanked_;
    if (sample.clipped) ++dumpClipped_;
    dumpWhole_ += mixed;
    // A noise sample's power above the pitches is the floor's on average: what stands over it.
    dumpWholeExcess_ += sample.above - 1;
  } else {
    dump_ += mixed;
    dumpWhole_ += mixed;
    dumpExcess_ += sample.excess;
    dumpWholeExcess_ += sample.excess;
  }
  phasor_ *= step_;
  if (++dumpCount_ == decimation_) {
    const auto perSample = static_cast<float>(decimation_);
    OnDecimated(std::complex<float>(dump_), static_cast<float>(dumpBlanked_) / perSample,
                static_cast<float>(dumpExcess_) / perSample, std::complex<float>(dumpWhole_),
                static_cast<float>(dumpWholeExcess_) / perSample,
                static_cast<float>(decimation_ - dumpClipped_) / perSample, edges);
    ClearDump();
    phasor_ /= std::abs(phasor_);
  }
}

void ToneDetector::Replay(std::vector<ToneEdge>& edges) {
  // The pitch has just been found: the samples of the last moments, mixed at no pitch so far,
  // are filtered again at the new one, so the first element of the first over is heard whole.
  // Back only as far as no edge has been promised settled (SettledSample), and not past where
  // the input came back from silence: the levels start from what came after.
  std::int64_t blocks = std::min<std::int64_t>(filtered_, kReplayFiltered);
  if (resumedSample_ >= 0)
    blocks = std::min(blocks, std::max<std::int64_t>(0, filtered_ - resumedSample_ / decimation_ - 1));
  const std::int64_t from = (filtered_ - blocks) * decimation_;
  filtered_ -= blocks;
  const double replayed = EnvelopeSeconds(filtered_);
  std::erase_if(envelopePoints_, [&](const EnvelopePoint& point) { return point.seconds >= replayed; });
  ClearFilter();
  ClearDump();
  phasor_ = 1;
  levelsFrom_ = filtered_ + filterLength_;
  const std::int64_t first = std::max<std::int64_t>(from, mixed_ - static_cast<std::int64_t>(recent_.size()));
  SeedReplayLevels(first);
  for (std::int64_t i = first; i < mixed_; ++i) {
    Mix(recent_[static_cast<std::size_t>(i) % recent_.size()], edges);
  }
}

void ToneDetector::SeedReplayLevels(std::int64_t first) {
  // The levels start from what the moments filtered again show at the new pitch: the noise
  // from their quieter part, the signal from their loudest, so neither the noise before the
  // over keys nor the first element is timed against a level still rising.
  std::vector<double> levels;
  std::complex<double> phasor = 1;
  std::complex<double> dump = 0;
  std::complex<double> sum = 0;
  std::vector<std::complex<double>> window;
  int count = 0;
  for (std::int64_t i = first; i < mixed_; ++i) {
    const auto at = static_cast<std::size_t>(i) % recent_.size();
    if (!recent_[at].blanked) dump += static_cast<double>(recent_[at].y) * phasor;
    phasor *= step_;
    if (++count < decimation_) continue;
    count = 0;
    phasor /= std::abs(phasor);
    window.push_back(dump);
    sum += dump;
    dump = 0;
    if (window.size() > static_cast<std::size_t>(filterLength_)) sum -= window[window.size() - 1 - filterLength_];
    if (window.size() >= static_cast<std::size_t>(filterLength_)) levels.push_back(std::abs(sum) / filterLength_);
  }
  if (levels.size() < 4) {
    anyLevel_ = false;
    return;
  }
  std::sort(levels.begin(), levels.end());
  const auto at = [&](double share) {
    return levels[static_cast<std::size_t>(share * static_cast<double>(levels.size() - 1))];
  };
  noiseLevel_ = floor_ = at(kReplayNoiseShare);
  markLevel_ = peak_ = at(kReplaySignalShare);
  anyLevel_ = true;
}

void ToneDetector::OnSpectrum() {
  // The passband's noise between crashes: the spectra take them unblanked, and a crash fills
  // every bin for a few spectra.
  const double density = search_.NoiseDensity();
  quietDensity_ = quietDensity_ > 0 ? std::min(density, quietDensity_ * densityRise_) : density;
  if (options_.fixedPitchHz <= 0) {
    const double peak = search_.PeakHz();
    const double peakRatio = search_.RatioAt(peak);
    // Not before the spectra have averaged a while since the input began or came back from
    // silence: one spectrum's noise peaks stand far out of its median where a receiver's
    // filter passes few bins, and the filter rings at its edges as the input comes back.
    const bool averaged =
        static_cast<double>(mixed_ - std::max<std::int64_t>(resumedSample_, 0)) >= kAcquireAfterSeconds * sampleRate_;
    if (!locked_) {
      if (averaged && peakRatio >= std::max(kFoundRatio, options_.lockOnAcquired ? options_.shownRatio : 0.0)) {
        Retune(peak);
        locked_ = true;
        justLocked_ = options_.lockOnAcquired;
        shownSinceLock_ = 0;
      }
    } else if (!options_.lockOnAcquired && std::abs(peak - pitchHz_) <= kOldFollowHz) {
      strongerElsewhere_ = 0;
      if (peakRatio >= kKeepRatio) Retune(pitchHz_ + 0.5 * (peak - pitchHz_));
    } else if (const double near = search_.PeakNear(pitchHz_, kFollowHz);
               options_.lockOnAcquired && search_.RatioAt(near) >= kKeepRatio &&
               (kTakeOverFactor * search_.RatioAt(near) >= peakRatio ||
                ++strongerElsewhere_ < kTakeOverPresentSpectra)) {
      // The signal acquired is still there: follow it, unless another has been far stronger
      // for a second.
      if (kTakeOverFactor * search_.RatioAt(near) >= peakRatio) strongerElsewhere_ = 0;
      // Moved only by a clear tone: in a pause the noise's peaks would walk it away.
      // Nor by a neighbour's skirt (its keying's sidebands) while ours is silent, nor by one at
      // the edge of the range: step by step either would walk it over to the neighbour. A
      // drifting tone still shows at the pitch it had (RatioAt looks a bin either side).
      const double shown = std::max(kFoundRatio, options_.shownRatio);
      if (search_.RatioAt(near) >= shown && search_.RatioAt(pitchHz_) >= shown && search_.IsPeak(near))
        Retune(pitchHz_ + 0.5 * (near - pitchHz_));
    } else if (peakRatio >= kFoundRatio && peakRatio > kTakeOverFactor * search_.RatioAt(pitchHz_) &&
               !(options_.lockOnAcquired && shownSinceLock_ >= kConfirmSpectra &&
                 static_cast<double>(mixed_ - lastShownSample_) < kLockThroughPauseSeconds * sampleRate_)) {
      if (++strongerElsewhere_ >= kTakeOverSpectra) {
        // Another station: start afresh on it.
        strongerElsewhere_ = 0;
        shownSinceLock_ = 0;
        Retune(peak);
        ClearFilter();
        anyLevel_ = false;
        levelsFrom_ = filtered_ + filterLength_;
      }
    } else {
      strongerElsewhere_ = 0;
    }
  }
  if (!locked_) return;
  const double ratio = search_.RatioAt(pitchHz_);
  snrDb_ = 10 * std::log10(std::max(ratio, 1e-3));
  if (ratio >= kFoundRatio || (toneFound_ && ratio >= kKeepRatio)) lastToneSample_ = mixed_;
  if (ratio >= std::max(kFoundRatio, options_.shownRatio)) {
    lastShownSample_ = mixed_;
    ++shownSinceLock_;
  }
  const bool wasFound = toneFound_;
  toneFound_ =
      lastToneSample_ >= 0 && static_cast<double>(mixed_ - lastToneSample_) <= options_.hangoverSeconds * sampleRate_;
  if (toneFound_ && !wasFound) {
    // Until now the tone's own samples counted as noise: restart the floor from its minimum,
    // and the key-down level from the tone's peak.
    foundSince_ = mixed_;
    noiseLevel_ = std::min(noiseLevel_, floor_);
    markLevel_ = std::max(markLevel_, peak_);
  }
}

void ToneDetector::ClearDump() {
  dump_ = dumpWhole_ = 0;
  dumpWholeExcess_ = dumpExcess_ = 0;
  dumpCount_ = dumpBlanked_ = dumpClipped_ = 0;
}

void ToneDetector::ClearFilter() {
  ring_.fill({});
  blankRing_.fill(0);
  excessRing_.fill(0);
  wholeRing_.fill({});
  wholeExcessRing_.fill(0);
  wholeKeptRing_.fill(0);
  wholeSum_ = 0;
  wholeExcessSum_ = wholeKeptSum_ = 0;
  heldRing_.fill({});
  heldSum_ = 0;
  sum_ = middleSum_ = 0;
  blankSum_ = middleBlanked_ = 0;
  excessSum_ = middleExcess_ = 0;
}

void ToneDetector::SetFilterLength(int length) {
  length = std::clamp(length, 1, kLongestFilter);
  if (length == filterLength_ && filtered_ > 0) return;
  filterLength_ = length;
  sum_ = middleSum_ = heldSum_ = 0;
  blankSum_ = middleBlanked_ = 0;
  excessSum_ = middleExcess_ = 0;
  wholeSum_ = 0;
  wholeExcessSum_ = wholeKeptSum_ = 0;
  const int lead = MiddleLead();
  for (int i = 0; i < length; ++i) {
    const std::int64_t at = (filtered_ - 1 - i) & (kRingSize - 1);
    sum_ += std::complex<double>(ring_[at]);
    wholeSum_ += std::complex<double>(wholeRing_[at]);
    wholeExcessSum_ += wholeExcessRing_[at];
    wholeKeptSum_ += wholeKeptRing_[at];
    heldSum_ += std::complex<double>(heldRing_[at]);
    blankSum_ += blankRing_[at];
    excessSum_ += excessRing_[at];
    if (i >= lead && i < length - lead) {
      middleSum_ += std::complex<double>(ring_[at]);
      middleBlanked_ += blankRing_[at];
      middleExcess_ += excessRing_[at];
    }
  }
}

void ToneDetector::OnDecimated(std::complex<float> value, float blanked, float excess, std::complex<float> whole,
                               float wholeExcess, float wholeKept, std::vector<ToneEdge>& edges) {
  const std::int64_t index = filtered_;
  const auto at = [](std::int64_t i) { return static_cast<std::size_t>(i & (kRingSize - 1)); };
  const std::size_t leaving = at(index - filterLength_);
  sum_ += std::complex<double>(value) - std::complex<double>(ring_[leaving]);
  // For the decisions a block with blanked samples stands in for the window's mean, which holds
  // the envelope where it was: the edges would otherwise cut a drop-out into a mark (the hard
  // decisions split a dash there) or key on the few samples a crash left.
  const std::complex<float> held =
      blanked > 0 ? std::complex<float>(heldSum_ / static_cast<double>(filterLength_)) : value;
  heldSum_ += std::complex<double>(held) - std::complex<double>(heldRing_[leaving]);
  heldRing_[at(index)] = held;
  blankSum_ += static_cast<double>(blanked) - static_cast<double>(blankRing_[leaving]);
  excessSum_ += static_cast<double>(excess) - static_cast<double>(excessRing_[leaving]);
  ring_[at(index)] = value;
  blankRing_[at(index)] = blanked;
  excessRing_[at(index)] = excess;
  wholeSum_ += std::complex<double>(whole) - std::complex<double>(wholeRing_[leaving]);
  wholeExcessSum_ += static_cast<double>(wholeExcess) - static_cast<double>(wholeExcessRing_[leaving]);
  wholeRing_[at(index)] = whole;
  wholeExcessRing_[at(index)] = wholeExcess;
  wholeKeptSum_ += static_cast<double>(wholeKept) - static_cast<double>(wholeKeptRing_[leaving]);
  wholeKeptRing_[at(index)] = wholeKept;
  const int lead = MiddleLead();
  const std::size_t middleIn = at(index - lead);
  const std::size_t middleOut = at(index - filterLength_ + lead);
  middleSum_ += std::complex<double>(ring_[middleIn]) - std::complex<double>(ring_[middleOut]);
  middleBlanked_ += static_cast<double>(blankRing_[middleIn]) - static_cast<double>(blankRing_[middleOut]);
  middleExcess_ += static_cast<double>(excessRing_[middleIn]) - static_cast<double>(excessRing_[middleOut]);
  ++filtered_;
  envelope_ = std::abs(heldSum_) / filterLength_;
  // The envelope points: blanked samples add nothing to the sums. A window the blanker took out
  // in part is measured by the mean of what it left in its middle half (the outer quarters lie
  // nearer the runs either side), a mean of fewer samples and so that much noisier. One it took
  // out mostly, or whose middle half it took out almost whole, is measured unblanked: a crash
  // is wideband, so inside the narrow filter it stands only a few times over the tone, whose
  // own share still shows there in the crash's noise.
  const int middle = filterLength_ - 2 * lead;
  const double share = std::clamp(blankSum_ / filterLength_, 0.0, 1.0);
  const double middleKept = middle - std::clamp(middleBlanked_, 0.0, static_cast<double>(middle));
  // The noise power of a mean of n samples, each with its own excess over the floor, is
  // Σ(1 + excess) / n² of a sample's, against 1 / length for the whole window's.
  double level = 0;
  double noise = 0;
  bool hidden = false;
  if (share < kUnblankedShare) {
    level = std::abs(sum_) / filterLength_;
    noise = std::max(0.0, excessSum_) / filterLength_;
  } else if (share < kMostlyBlankedShare && middleKept > (1 - kHiddenShare) * middle) {
    level = std::abs(middleSum_) / middleKept;
    noise = filterLength_ * (middleKept + std::max(0.0, middleExcess_)) / (middleKept * middleKept) - 1;
  } else {
    hidden = true;
    // A clipped crash passes the tone at the share of its samples left unclipped (a hard
    // clipper's gain on a small signal under Gaussian noise), its distortion spread as widely as
    // the crash: the sum over that share, all the window's samples adding their noise.
    const double unclipped = std::clamp(wholeKeptSum_, 0.0, static_cast<double>(filterLength_));
    if (unclipped > kLeastUnclippedShare * filterLength_) {
      level = std::abs(wholeSum_) / unclipped;
      noise = filterLength_ * (filterLength_ + std::max(0.0, wholeExcessSum_)) / (unclipped * unclipped) - 1;
    } else {
      level = envelope_;  // held, and says nothing
      noise = kClippedNoise;
    }
  }
  if (keepEnvelope_ && index % envelopeStep_ == 0) {
    envelopePoints_.push_back({EnvelopeSeconds(index), static_cast<float>(level),
                               hidden ? 1.0f : static_cast<float>(share), static_cast<float>(noise)});
  }

  // A filter emptied for a new pitch sums only part of its window at first: levels started
  // from there would stand far under the noise, and the noise itself would key.
  if (index < levelsFrom_) return;
  if (!anyLevel_) {
    noiseLevel_ = markLevel_ = peak_ = floor_ = envelope_;
    anyLevel_ = true;
  }
  if (raw_) lastRaw_ = index;
  const bool pause = options_.holdAcrossPauses && static_cast<double>(index - lastRaw_) > kPauseSeconds * filteredRate_;
  peak_ = std::max(envelope_, peak_ * (pause ? pauseDecay_ : peakDecay_));
  floor_ = envelope_ < floor_ ? envelope_ : floor_ + levelWeight_ * (envelope_ - floor_);
  // By the immediate decision, not the confirmed one: the confirmation lags by half a unit,
  // which would put the start of every element into the noise floor.
  if (options_.levelsInDb) {
    if (!raw_ && envelope_ < onThreshold_) noiseLevel_ += levelWeight_ * (envelope_ - noiseLevel_);
  } else if (raw_) {
    // Fast attack, slow release: the first elements after a pause are measured against their
    // own level at once. Only then: a fast attack all the time rides up on the noise's peaks
    // of a weak signal, the thresholds stand too high, elements split and the speed estimate
    // runs away (−6 dB at 30 WPM lost most of its text).
    const bool attack = options_.fastAttack && index < attackUntil_;
    markLevel_ += (envelope_ > markLevel_ && attack ? attackWeight_ : markWeight_) * (envelope_ - markLevel_);
  } else if (envelope_ < onThreshold_) {
    // Not the samples that stay above the key-down threshold while too little contrast holds
    // the decision at key-up: fed into the floor, they would keep the contrast low for ever.
    noiseLevel_ += levelWeight_ * (envelope_ - noiseLevel_);
  }
  double signal = 0;
  double leastSignal = 0;
  if (options_.levelsInDb) {
    DbLevels(pause);
    signal = markLevel_;
    leastSignal = noiseLevel_ * leastContrast_;
  } else {
    markLevel_ = std::min(markLevel_, peak_);
    // A new signal is seen at once through the peak; a fade through the decaying peak.
    signal = std::max(markLevel_, 0.6 * peak_);
    onThreshold_ = noiseLevel_ + kOnFraction * (signal - noiseLevel_);
    offThreshold_ = noiseLevel_ + kOffFraction * (signal - noiseLevel_);
    leastSignal = kLeastContrast * noiseLevel_;
  }

  if (!toneFound_ || signal < leastSignal) {
    raw_ = false;
  } else if (envelope_ > onThreshold_) {
    if (!raw_ &&
        (!anyRaw_ || (!accepted_ && static_cast<double>(index - lastAccepted_) > kPauseSeconds * filteredRate_))) {
      attackUntil_ = index + static_cast<std::int64_t>(kAttackAfterPauseSeconds * filteredRate_);
    }
    raw_ = true;
    anyRaw_ = true;
  } else if (envelope_ < offThreshold_) {
    raw_ = false;
  }

  if (raw_ != accepted_) {
    if (pending_ == 0) pendingStart_ = index;
    ++pending_;
  } else if (pending_ > 0) {
    --pending_;
  }
  const bool strong = options_.quickSpeed && snrDb_ >= kQuickSpikeSnrDb;
  const int hold = std::max(1, static_cast<int>(std::lround((strong ? kQuickSpikeUnits : kSpikeUnits) * unit_)));
  if (pending_ >= hold) Accept(pendingStart_, !accepted_, edges);
}

void ToneDetector::DbLevels(bool pause) {
  // Up at once, and down after the key-down level as fast as a fade goes, while keyed.
  if (envelope_ > markLevel_) {
    markLevel_ += signalAttack_ * (envelope_ - markLevel_);
  } else {
    markLevel_ = std::max(envelope_, markLevel_ * releaseStep_);
  }
  // Over a gap, the level the last element ended at, falling slowly: the noise of the gap would
  // pull the peak down onto its own peaks, which then key (a stray E after an over), and in a
  // fade's trough nothing is keyed against it.
  if (raw_) {
    heldLevel_ = markLevel_;
  } else {
    heldLevel_ *= pause ? pauseDecay_ : gapDecay_;
    markLevel_ = std::max(markLevel_, heldLevel_);
  }
  const double noise = std::max(noiseLevel_, markLevel_ * widestRange_);
  const double ratio = std::max(markLevel_ / std::max(noise, 1e-30), 1.0);
  onThreshold_ = noise * std::max(std::pow(ratio, kOnShareDb), leastOn_);
  offThreshold_ = noise * std::pow(ratio, kOffShareDb);
}

std::int64_t ToneDetector::EdgeSample(std::int64_t decimatedIndex, bool keyDown) const {
  // The filter's output ramps linearly over its window from the noise to the key-down level.
  // Noise adds to the tone in power, so the ramp fraction r at which the envelope meets a
  // threshold t is √(t² − N²) / √(S² − N²); a rise crosses "on" r·window after the element
  // began, a fall crosses "off" (1 − r)·window after it ended.
  const double noise2 = noiseLevel_ * noiseLevel_;
  const double tone = std::sqrt(std::max(markLevel_ * markLevel_ - noise2, 1e-30));
  const auto fraction = [&](double threshold) {
    return std::clamp(std::sqrt(std::max(threshold * threshold - noise2, 0.0)) / tone, 0.0, 1.0);
  };
  const double delayWindows = keyDown ? fraction(onThreshold_) : 1 - fraction(offThreshold_);
  const auto delay = static_cast<std::int64_t>(std::lround(delayWindows * filterLength_ * decimation_));
  return std::max<std::int64_t>(0, (decimatedIndex + 1) * decimation_ - delay);
}

void ToneDetector::Accept(std::int64_t at, bool keyDown, std::vector<ToneEdge>& edges) {
  const bool hadEdge = lastEdgeSample_ >= 0;
  // Runs from before the levels settled on a new tone say nothing about its speed.
  const bool settled = static_cast<double>(mixed_ - foundSince_) >= kSettleSeconds * sampleRate_;
  // Nor runs keyed while the spectrum no longer shows the tone: the noise of a pause.
  const bool shown =
      lastShownSample_ >= 0 && static_cast<double>(mixed_ - lastShownSample_) <= kShownSeconds * sampleRate_;
  // Nor runs keyed near a fade's trough: split and shortened, they would talk the speed up.
  const bool clear = !options_.levelsInDb || markLevel_ >= teachContrast_ * noiseLevel_;
  if (hadEdge && settled && shown && clear) {
    runs_[runCount_ % runs_.size()] = Run{at - lastAccepted_, accepted_};
    ++runCount_;
  }
  lastAccepted_ = at;
  accepted_ = keyDown;
  pending_ = 0;
  const std::int64_t detected = EdgeSample(at, keyDown);
  std::int64_t sample = detected;
  if (options_.regenerate > 0 && lastDetected_ >= 0) {
    const double unit = unit_ * decimation_;
    const auto length = static_cast<double>(detected - lastDetected_);
    const double units = length / unit;
    if (units < kRegenerateBelowUnits) {
      const double whole = (units < 2 ? 1 : 3) * unit;
      const auto pulled = static_cast<std::int64_t>(std::lround(length + options_.regenerate * (whole - length)));
      const auto reach = static_cast<std::int64_t>(std::lround(0.5 * unit));
      sample = std::clamp(lastEdgeSample_ + pulled, detected - reach, detected + reach);
    }
  }
  lastDetected_ = detected;
  sample = std::max(sample, lastEdgeSample_ + 1);
  lastEdgeSample_ = sample;
  edges.push_back({sample, keyDown});
  EstimateUnit();
}

void ToneDetector::EstimateUnit() {
  const std::size_t count = std::min(runCount_, runs_.size());
  if (count < kRunsBeforeEstimate) return;
  // Dots and the gaps inside letters are a good share of the runs even where dashes crowd
  // together (a third was too many there), so the 15th percentile is one unit whatever the
  // speed; then every run that is one unit or three (dashes, letter gaps) refines it.
  std::array<std::int64_t, std::tuple_size_v<decltype(runs_)>> lengths{};
  for (std::size_t i = 0; i < count; ++i) lengths[i] = runs_[(runCount_ - 1 - i) % runs_.size()].length;
  const auto percentile = lengths.begin() + static_cast<std::ptrdiff_t>(count * 3 / 20);
  std::nth_element(lengths.begin(), percentile, lengths.begin() + static_cast<std::ptrdiff_t>(count));
  double unit = static_cast<double>(*percentile);
  for (int iteration = 0; iteration < 2 && unit > 0; ++iteration) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const double length = static_cast<double>(lengths[i]);
      const double units = length / unit;
      if (units < 2) {
        sum += length;
        ++n;
      } else if (units < 5) {
        sum += length / 3;
        ++n;
      }
    }
    if (n > 0) unit = sum / n;
  }
  // One run moves the estimate only so far: a burst of noise cannot throw it to a speed where
  // the real elements would fall under the spike limit.
  // Quick: a larger step, so a change of speed is followed within a word or two.
  const double step = options_.quickSpeed ? kQuickUnitStep : kLargestUnitStep;
  unit = std::clamp(unit, unit_ / step, unit_ * step);
  const double least = std::max(kShortestUnitSeconds, leastUnitSeconds_);
  const double most =
      std::max(least, mostUnitSeconds_ > 0 ? std::min(kLongestUnitSeconds, mostUnitSeconds_) : kLongestUnitSeconds);
  unit_ = std::clamp(unit, least * filteredRate_, most * filteredRate_);
  SetFilterLength(static_cast<int>(std::lround(kFilterUnits * unit_)));
}

double ToneDetector::EnvelopeSeconds(std::int64_t decimatedIndex) const {
  // The running sum stands for the middle of its window.
  const double sample = static_cast<double>((decimatedIndex + 1) * decimation_) - 0.5 * filterLength_ * decimation_;
  return std::max(0.0, sample) / sampleRate_;
}

void ToneDetector::TakeEnvelope(std::vector<EnvelopePoint>& out) {
  out.insert(out.end(), envelopePoints_.begin(), envelopePoints_.end());
  envelopePoints_.clear();
}

void ToneDetector::Finish(std::vector<ToneEdge>& edges) {
  while (mixed_ < taken_) Feed(edges);
  if (!accepted_) return;
  const std::int64_t sample = std::max(taken_, lastEdgeSample_ + 1);
  lastEdgeSample_ = sample;
  accepted_ = false;
  pending_ = 0;
  edges.push_back({sample, false});
}

std::int64_t ToneDetector::SettledSample() const {
  const std::int64_t from = pending_ > 0 ? pendingStart_ : filtered_;
  // A regenerated edge may come up to half a unit before its detected time.
  const auto regenerated =
      options_.regenerate > 0 ? static_cast<std::int64_t>(0.5 * kLongestUnitSeconds * sampleRate_) + 1 : 0;
  std::int64_t earliest = from * decimation_ - static_cast<std::int64_t>(kLongestFilter) * decimation_ - regenerated;
  // Until the pitch is found, what it finds is filtered again from that far back.
  if (!locked_ && !recent_.empty()) earliest = std::min(earliest, mixed_ - static_cast<std::int64_t>(recent_.size()));
  return std::max(earliest, lastEdgeSample_ + 1);
}

ToneDetectorState ToneDetector::State() const {
  ToneDetectorState state;
  state.pitchHz = locked_ ? pitchHz_ : 0;
  state.unitSeconds = unit_ / filteredRate_;
  state.level = envelope_;
  state.threshold = onThreshold_;
  state.noise = noiseLevel_;
  state.toneFound = toneFound_;
  state.snrDb = snrDb_;
  state.lastShownSample = lastShownSample_;
  state.keyDown = accepted_;
  return state;
}

}  // namespace didada
