#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/pitch_search.hpp"
#include "audio/tone_edge.hpp"
#include "decode/envelope_point.hpp"

namespace didada {

struct ToneDetectorOptions {
  // 0: the pitch is searched in 300–1200 Hz and followed as it drifts; otherwise the
  // operator's fixed pitch in Hz.
  double fixedPitchHz = 0;
  // The unit assumed until the signal has shown its own (40 ms = 30 WPM); seconds.
  double initialUnitSeconds = 0.04;
  // 0: every edge at the sample where it was detected. Otherwise a regenerator: each element
  // and gap below five units is pulled this fraction of the way towards the whole length (one
  // or three units of the received speed) it stands for, never further than half a unit from
  // its detected time, and longer spaces end where detected. The receiver takes the shortest
  // of its last six runs for the unit, so the timing noise of a weak signal splits letters;
  // pulled lengths keep it apart. kRegenerateFraction measured best.
  double regenerate = 0;
  // How long the tone counts as found after the spectrum last showed it, seconds. A decoder
  // with a squelch of its own keeps it over the pause between two overs (30 s); without one,
  // a short hold keeps the noise of the pauses out.
  double hangoverSeconds = 4;
  // For a second from the first key-down after a pause, the key-down level rises within 10 ms
  // instead of 0.4 s, so the first elements after a pause are timed against their own level
  // (their edges then stand up to a few ms apart from the slow tracker's).
  bool fastAttack = false;
  // A second after the last key-down the signal's level is held (falling slowly) for the next
  // over, and runs keyed while the spectrum does not show the tone teach nothing of the speed.
  bool holdAcrossPauses = false;
  // In automatic pitch, the signal acquired is followed within 30 Hz while it stands out of
  // the noise, and another takes over only after a second of being far stronger (and the
  // moments before the lock are filtered again at the pitch found); otherwise
  // the strongest tone is followed within 20 Hz and one elsewhere takes over when four times
  // stronger for three spectra.
  bool lockOnAcquired = false;
  // The power at the pitch over the band's median that shows the tone clearly (State's
  // lastShownSample; with lockOnAcquired also what acquires a signal): at least the 5 that
  // finds a tone. A squelch; the noise of a band seldom stands 10 out of its median.
  double shownRatio = 5;
  // The unit moves up to 1.5 times (not 1.3) at a time, and on a strong signal changes of
  // state from 0.35 units (not 0.5) count. (Estimating from the newest 12 runs instead of 24
  // made the estimate run away on a weak signal.)
  bool quickSpeed = false;
  // The levels in dB: the signal a peak that rises at once and, while keyed, falls by tens of
  // dB a second (over the gaps it is held, falling slowly), the thresholds between it and the
  // noise floor in dB, and nothing keyed while it stands too little over the floor, so a fast
  // fade is followed element by element and its trough keys nothing. Otherwise the key-down
  // level is an average over its samples and the thresholds lie between it and the floor in
  // amplitude, whose edges the decoders that read the edges alone read better in noise.
  bool levelsInDb = false;
};

// The regenerator's pull that decoded the noisy corpus best.
inline constexpr double kRegenerateFraction = 0.6;

// What the detector sees, for a display. Levels are envelope amplitudes in the detector's
// own units (comparable with each other only).
struct ToneDetectorState {
  double pitchHz = 0;
  double unitSeconds = 0;
  double level = 0;      // the filtered envelope now
  double threshold = 0;  // where it would turn key-down
  double noise = 0;      // the tracked noise floor
  bool toneFound = false;
  bool keyDown = false;
  // The latest spectrum's power at the pitch over the band's median, dB: the signal as it
  // stands out of the noise.
  double snrDb = 0;
  // The input sample of the latest spectrum that showed the tone clearly (-1: none yet).
  std::int64_t lastShownSample = -1;
};

// Turns audio samples into key-down / key-up edges of a CW tone:
//  1. the pitch: the strongest tone of 300–1200 Hz in an averaged spectrum (or the fixed one);
//  2. the tone is mixed to zero frequency and summed over a window of about half a unit — a
//     filter matched to the keyed element, so its bandwidth follows the received speed;
//  3. the envelope is compared with thresholds between the tracked noise floor and the tracked
//     key-down level (an AGC that follows fading), with hysteresis;
//  4. a change of state must hold for about half a unit before it counts, so spikes and
//     drop-outs shorter than that vanish, and the edge is dated back to where it began and
//     corrected by the filter's delay.
// Pure: no clock, no threads, no I/O; one instance per stream, used from one thread.
class ToneDetector {
 public:
  ToneDetector(int sampleRate, ToneDetectorOptions options = {});

  // Appends every edge these samples settle to `edges`, in time order.
  void Process(std::span<const float> samples, std::vector<ToneEdge>& edges);
  // The end of the stream: a change still being confirmed is decided, and a key-down left
  // open is closed at the last sample.
  void Finish(std::vector<ToneEdge>& edges);

  // Every edge before this input sample has been handed out; later calls only add edges at
  // or after it.
  std::int64_t SettledSample() const;
  // Input samples taken so far.
  std::int64_t SamplesTaken() const { return taken_; }

  ToneDetectorState State() const;

  // From now on the filtered envelope is kept, a point every kEnvelopeStepSeconds, for
  // TakeEnvelope.
  void KeepEnvelope() { keepEnvelope_ = true; }
  // Appends the envelope points kept since the last call, in time order. When the pitch is
  // found anew the last moments are filtered again: the first point taken may then be earlier
  // than points taken before, and replaces them from its time on.
  void TakeEnvelope(std::vector<EnvelopePoint>& out);
  static constexpr double kEnvelopeStepSeconds = 0.002;

  // The unit stays within these (seconds; 0: no limit): what a decoder that knows the sender
  // allows, so noise let through cannot talk the speed up to where noise passes for dots, nor
  // lost dots talk it down to where no dot passes.
  void SetUnitRange(double leastSeconds, double mostSeconds) {
    leastUnitSeconds_ = leastSeconds;
    mostUnitSeconds_ = mostSeconds;
  }

 private:
  struct Run {
    std::int64_t length = 0;  // decimated samples
    bool mark = false;
  };
  // One second-order section, transposed direct form II.
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double operator()(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };

  // An input sample as the blanker left it: whether it is taken out, and the power of a
  // crash's tail it still carries over the band's floor (in the floor's power).
  struct Delayed {
    float y = 0;
    bool blanked = false;
    float excess = 0;
    // The sample's power above the pitches over the band's mean there: under a blank, how much
    // noise a white crash brings into the narrow filter, in the floor's power.
    float above = 0;
    // At full scale: clipped, it passes only part of the tone under a crash (OnDecimated).
    bool clipped = false;
    // The first sample of an input come back from silence: the levels start afresh here.
    bool resumed = false;
  };

  Delayed Blank(float y);
  void WatchSilence(double wholePower, double widePower);
  double ResumedSpread();
  void Feed(std::vector<ToneEdge>& edges);
  void Mix(const Delayed& sample, std::vector<ToneEdge>& edges);
  void Replay(std::vector<ToneEdge>& edges);
  void SeedReplayLevels(std::int64_t firstSample);
  void OnSpectrum();
  void OnDecimated(std::complex<float> value, float blanked, float excess, std::complex<float> whole, float wholeExcess,
                   float wholeKept, std::vector<ToneEdge>& edges);
  void Accept(std::int64_t at, bool keyDown, std::vector<ToneEdge>& edges);
  void EstimateUnit();
  void SetFilterLength(int length);
  void ClearFilter();
  void ClearDump();                                     // the block being summed for the next filtered sample
  int MiddleLead() const { return filterLength_ / 4; }  // filtered samples either side
  void Retune(double hz);
  void DbLevels(bool pause);
  std::int64_t EdgeSample(std::int64_t decimatedIndex, bool keyDown) const;
  double EnvelopeSeconds(std::int64_t decimatedIndex) const;

  int sampleRate_;
  ToneDetectorOptions options_;
  PitchSearch search_;
  int decimation_;  // input samples per filtered sample
  double filteredRate_;
  double peakDecay_;      // per filtered sample
  double pauseDecay_;     // per filtered sample, in a pause
  double levelWeight_;    // per filtered sample
  double markWeight_;     // per filtered sample, the key-down level
  double releaseStep_;    // factor per filtered sample, the dB peak's release
  double gapDecay_;       // factor per filtered sample, the level held over a gap
  double signalAttack_;   // per filtered sample, the dB peak's rise
  double leastContrast_;  // amplitude ratios, of kLeastContrastDb etc.
  double teachContrast_;
  double leastOn_;
  double widestRange_;
  double attackWeight_;  // per filtered sample, while the level rises
  double burstWeight_;   // per input sample
  double wideRise_;      // per input sample
  double wideStep_;      // factor per input sample
  double wideRiseStep_;  // factor per input sample
  double floorWeight_;   // per input sample
  std::int64_t silenceSamples_;
  std::int64_t resumeSamples_;
  double densityRise_;  // per spectrum
  std::int64_t wideArmSamples_;
  int blankMargin_;            // input samples
  int blankLead_;              // input samples blanked before a burst is seen
  std::int64_t longestBlank_;  // input samples

  // Input stage.
  std::int64_t taken_ = 0;
  float dcPrevious_ = 0;
  float dcOut_ = 0;
  std::complex<double> phasor_{1, 0};
  std::complex<double> step_{1, 0};
  std::complex<double> dump_{0, 0};
  int dumpCount_ = 0;
  int dumpBlanked_ = 0;    // blanked input samples in this block
  double dumpExcess_ = 0;  // the excess of its other samples, summed
  // The same block unblanked, and the excess of all its samples (a blanked one's its crash's).
  std::complex<double> dumpWhole_{0, 0};
  double dumpWholeExcess_ = 0;
  int dumpClipped_ = 0;

  // The input waits here for the blanker's decision before it is filtered.
  std::vector<Delayed> delay_;  // a ring, indexed by input sample
  std::int64_t mixed_ = 0;      // input samples filtered so far

  // Impulse blanker: powers of the input above the pitches (full scale 1).
  std::array<Biquad, 2> highPass_{};
  double burst_ = 0;                // over the last kBurstSeconds
  double wide_ = 0;                 // the band's level, slow
  double wideBefore_ = 0;           // the level before a burst too long to blank set it (0: none)
  std::int64_t wideSamples_ = 0;    // samples the level has learnt from
  std::int64_t silentSamples_ = 0;  // digital silence, samples in a row
  // The input's own silence (WatchSilence): its power, how long it has been silent, and since
  // when it is coming back.
  double whole_ = 0;
  std::int64_t quietSamples_ = 0;
  bool silenced_ = false;
  std::int64_t resumedAt_ = -1;  // input sample where it began to come back (-1: not yet)
  double resumeWide_ = 0;        // since then: the power above the pitches, and all of it
  double resumeWhole_ = 0;
  std::vector<double> windowed_;     // ResumedSpread's
  double quietDensity_ = 0;          // the passband's noise per Hz between crashes (0: not yet)
  std::int64_t resumedSample_ = -1;  // the last input sample come back from silence, as mixed
  double floorAbove_ = 0;            // the band's mean power above the pitches, of its noise
  bool blanking_ = false;
  bool tail_ = false;            // after a burst, while its power stands over the floor
  std::int64_t blankEnd_ = 0;    // input sample
  std::int64_t blankSince_ = 0;  // input sample
  int marginLeft_ = 0;           // input samples still blanked after a burst

  // Pitch.
  bool locked_ = false;
  bool justLocked_ = false;
  int shownSinceLock_ = 0;       // spectra that showed the locked tone clearly
  std::vector<Delayed> recent_;  // the last input samples, a ring, to filter again at a new pitch
  double pitchHz_ = 0;
  int strongerElsewhere_ = 0;
  std::int64_t lastToneSample_ = -1;   // where the spectrum last showed the tone
  std::int64_t lastShownSample_ = -1;  // where it last showed it clearly
  double snrDb_ = 0;
  bool toneFound_ = false;
  std::int64_t foundSince_ = 0;  // input sample where the tone was last found anew

  // Matched filter: a running sum of the last filterLength_ mixed samples.
  static constexpr int kRingSize = 1024;
  std::array<std::complex<float>, kRingSize> ring_{};
  std::int64_t filtered_ = 0;  // mixed samples produced
  int filterLength_ = 1;
  std::complex<double> sum_{0, 0};
  std::array<float, kRingSize> blankRing_{};   // the share of each mixed sample blanked
  double blankSum_ = 0;                        // of the window
  std::array<float, kRingSize> excessRing_{};  // each mixed sample's excess, per input sample
  double excessSum_ = 0;
  // The window unblanked, for a point the blanker took out mostly: the tone's own narrowband
  // share still shows under a wideband crash, in that crash's in-band noise.
  std::array<std::complex<float>, kRingSize> wholeRing_{};
  std::complex<double> wholeSum_{0, 0};
  std::array<float, kRingSize> wholeExcessRing_{};
  double wholeExcessSum_ = 0;
  std::array<float, kRingSize> wholeKeptRing_{};  // the share of each mixed sample not clipped
  double wholeKeptSum_ = 0;
  std::array<std::complex<float>, kRingSize> heldRing_{};
  std::complex<double> heldSum_{0, 0};
  // The same over the window's middle half, which stands for the window where the blanker
  // took out part of it.
  std::complex<double> middleSum_{0, 0};
  double middleBlanked_ = 0;
  double middleExcess_ = 0;

  // Levels (envelope amplitudes) and decision.
  double envelope_ = 0;
  double peak_ = 0;
  double floor_ = 0;  // a minimum follower of the envelope
  double markLevel_ = 0;
  double heldLevel_ = 0;  // the dB peak at the last key-down, falling slowly
  double noiseLevel_ = 0;
  double onThreshold_ = 0;
  double offThreshold_ = 0;
  bool anyLevel_ = false;
  std::int64_t levelsFrom_ = 0;  // filtered index from which the window is whole again
  bool raw_ = false;
  std::int64_t lastRaw_ = 0;      // filtered index of the last immediate key-down
  bool anyRaw_ = false;           // any immediate key-down yet
  std::int64_t attackUntil_ = 0;  // filtered index; the fast attack holds before it
  bool accepted_ = false;
  int pending_ = 0;                // evidence for the other state, in filtered samples
  std::int64_t pendingStart_ = 0;  // filtered index where that evidence began
  std::int64_t lastAccepted_ = 0;  // filtered index of the last accepted change
  std::int64_t lastEdgeSample_ = -1;
  std::int64_t lastDetected_ = -1;  // where the last edge was detected, before any regenerating

  // The envelope kept for TakeEnvelope.
  bool keepEnvelope_ = false;
  int envelopeStep_ = 1;  // filtered samples per point
  std::vector<EnvelopePoint> envelopePoints_;

  // Speed.
  double leastUnitSeconds_ = 0;
  double mostUnitSeconds_ = 0;
  double unit_;  // filtered samples
  std::array<Run, 24> runs_{};
  std::size_t runCount_ = 0;
};

}  // namespace didada
