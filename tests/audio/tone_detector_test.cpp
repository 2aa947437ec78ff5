// The tone detector's front end under the conditions of the band: static crashes, a neighbour.
#include "audio/tone_detector.hpp"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/cw_signal.hpp"
#include "audio/recording_decode.hpp"
#include "transmit/transmit_code_table.hpp"

namespace didada {
namespace {

using testing::CwSignal;

constexpr std::string_view kText = "TEST MOM TEST MOM";

// The key-down runs of `text` as CwSignal renders it: [start, end) in samples.
std::vector<std::pair<double, double>> Marks(const CwSignal& signal, std::string_view text) {
  const std::string pattern = MakeKeyPattern(text);
  const double unit = signal.unitSeconds * signal.rate;
  std::vector<std::pair<double, double>> marks;
  for (std::size_t i = 0; i < pattern.size();) {
    std::size_t j = i;
    while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
    if (pattern[i] == '1') {
      const double lead = signal.leadSeconds * signal.rate;
      marks.emplace_back(lead + static_cast<double>(i) * unit, lead + static_cast<double>(j) * unit);
    }
    i = j;
  }
  return marks;
}

// Static crashes as a receiver hears them: wideband noise 30 dB over the tone for 10 ms,
// falling off exponentially, in the middle of every dash and of every gap after one, and the
// sum clipped at full scale.
std::vector<float> WithCrashes(std::vector<float> samples, const CwSignal& signal,
                               const std::vector<std::pair<double, double>>& marks, std::vector<double>& at) {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 1);
  const double unit = signal.unitSeconds * signal.rate;
  const double length = 0.01 * signal.rate;
  const double level = signal.amplitude * std::pow(10.0, 30.0 / 20);
  for (std::size_t m = 0; m + 1 < marks.size(); ++m) {
    if (marks[m].second - marks[m].first < 2 * unit) continue;
    at.push_back(0.5 * (marks[m].first + marks[m].second) - length / 2);
    at.push_back(0.5 * (marks[m].second + marks[m + 1].first) - length / 2);
  }
  for (const double start : at) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(4 * length); ++i) {
      float& x = samples[static_cast<std::size_t>(start) + i];
      x = static_cast<float>(
          std::clamp(x + level * std::exp(-static_cast<double>(i) / length) * noise(random), -1.0, 1.0));
    }
  }
  return samples;
}

ToneDetectorOptions AtPitch(const CwSignal& signal) {
  ToneDetectorOptions options;
  options.fixedPitchHz = signal.pitchHz;
  options.initialUnitSeconds = signal.unitSeconds;
  return options;
}

// A crash inside a dash leaves one dash of its length, and one in a gap keys nothing: the
// blanker takes the crash out before the narrow filter, and the envelope holds over it.
TEST(ImpulseBlankerTest, CrashesInDashesAndGapsLeaveTheKeyingAsSent) {
  CwSignal signal;
  signal.snrDb = 10;
  signal.amplitude = 0.1;    // the crashes not clipped to its level
  signal.leadSeconds = 1.5;  // the band's level is learnt before the first crash
  const auto marks = Marks(signal, kText);
  std::vector<double> crashes;
  const std::vector<float> samples = WithCrashes(signal.Render(kText), signal, marks, crashes);
  ASSERT_GE(crashes.size(), 10u);

  ToneDetector detector(signal.rate, AtPitch(signal));
  detector.KeepEnvelope();
  std::vector<ToneEdge> edges;
  detector.Process(samples, edges);
  detector.Finish(edges);
  ASSERT_EQ(edges.size(), 2 * marks.size());
  const double unit = signal.unitSeconds * signal.rate;
  // (The first element is timed against levels still being learnt.)
  for (std::size_t m = 1; m < marks.size(); ++m) {
    EXPECT_TRUE(edges[2 * m].keyDown && !edges[2 * m + 1].keyDown) << m;
    EXPECT_NEAR(static_cast<double>(edges[2 * m].sample), marks[m].first, unit / 2) << m;
    EXPECT_NEAR(static_cast<double>(edges[2 * m + 1].sample), marks[m].second, unit / 2) << m;
  }

  // The envelope points over a crash say how much of their window was blanked; the others
  // none.
  std::vector<EnvelopePoint> points;
  detector.TakeEnvelope(points);
  const auto nearCrash = [&](double seconds) {
    for (const double start : crashes) {
      const double from = start / signal.rate - 0.1;
      if (seconds >= from && seconds <= from + 0.2) return true;
    }
    return false;
  };
  int blanked = 0;
  for (const EnvelopePoint& point : points) {
    EXPECT_GE(point.blanked, 0.0f);
    EXPECT_LE(point.blanked, 1.0f);
    if (!nearCrash(point.seconds)) {
      EXPECT_EQ(point.blanked, 0.0f) << point.seconds;
    }
    if (point.blanked > 0) ++blanked;
  }
  EXPECT_GT(blanked, static_cast<int>(crashes.size()));
}

// A signal without crashes is never blanked: not clean (digital silence between elements and
// a louder over after a pause), not in noise, not strong over weak noise.
TEST(ImpulseBlankerTest, LeavesSignalsWithoutCrashesAlone) {
  struct Case {
    const char* name;
    double snrDb;
    double unitSeconds = 0.06;
  };
  // (A strong tone at 30 WPM: the first dot after a word gap, shorter than a crash may be, is
  // no crash.)
  for (const Case& c : {Case{"clean", 100}, Case{"noise_0_db", 0}, Case{"strong_20_db_30_wpm", 20, 0.04},
                        Case{"strong_over_weak_noise", 30}}) {
    CwSignal quiet;
    quiet.snrDb = c.snrDb;
    quiet.unitSeconds = c.unitSeconds;
    quiet.amplitude = 0.05;
    CwSignal loud = quiet;
    loud.amplitude = 0.5;
    loud.leadSeconds = 3;
    std::vector<float> samples = quiet.Render(kText);
    const std::vector<float> after = loud.Render(kText);
    samples.insert(samples.end(), after.begin(), after.end());

    ToneDetector detector(quiet.rate, AtPitch(quiet));
    detector.KeepEnvelope();
    std::vector<ToneEdge> edges;
    detector.Process(samples, edges);
    std::vector<EnvelopePoint> points;
    detector.TakeEnvelope(points);
    float most = 0;
    for (const EnvelopePoint& point : points) most = std::max(most, point.blanked);
    EXPECT_EQ(most, 0.0f) << c.name;
  }
}

// One crash added at `start` seconds, as WithCrashes makes them: `length` seconds, `db` over the
// tone, falling off exponentially over four lengths, the sum clipped at full scale.
void AddCrash(std::vector<float>& samples, const CwSignal& signal, double start, double length, double db) {
  std::mt19937 random(static_cast<unsigned>(start * 1000));
  std::normal_distribution<double> noise(0, 1);
  const double level = signal.amplitude * std::pow(10.0, db / 20);
  const double n = length * signal.rate;
  const auto from = static_cast<std::size_t>(start * signal.rate);
  for (std::size_t i = 0; i < static_cast<std::size_t>(4 * n) && from + i < samples.size(); ++i) {
    float& x = samples[from + i];
    x = static_cast<float>(std::clamp(x + level * std::exp(-static_cast<double>(i) / n) * noise(random), -1.0, 1.0));
  }
}

std::vector<EnvelopePoint> Envelope(const std::vector<float>& samples, const CwSignal& signal,
                                    const ToneDetectorOptions& options) {
  ToneDetector detector(signal.rate, options);
  detector.KeepEnvelope();
  std::vector<ToneEdge> edges;
  detector.Process(samples, edges);
  detector.Finish(edges);
  std::vector<EnvelopePoint> points;
  detector.TakeEnvelope(points);
  return points;
}

std::vector<EnvelopePoint> Envelope(const std::vector<float>& samples, const CwSignal& signal) {
  return Envelope(samples, signal, AtPitch(signal));
}

// Crashes that clip a strong signal (the tone near full scale holds most of the power the
// clipped sum can have) are still found: above the pitches they stand far out of the band.
// Also after three long crashes in a row in the pause before, which together outlast the
// longest blank and are let through as a new level of the band: when they end, the band's
// noise is no silence under that level but the level it had.
TEST(ImpulseBlankerTest, FindsCrashesThatClipAStrongSignal) {
  for (const bool inARow : {false, true}) {
    CwSignal signal;
    signal.snrDb = 20;
    signal.amplitude = 0.8;
    signal.leadSeconds = 1.5;
    const auto marks = Marks(signal, kText);
    std::vector<double> crashes;
    std::vector<float> samples = WithCrashes(signal.Render(kText), signal, marks, crashes);
    if (inARow) {
      for (const double start : {0.8, 0.86, 0.92}) AddCrash(samples, signal, start, 0.02, 40);
    }
    const std::vector<EnvelopePoint> points = Envelope(samples, signal);
    for (const double start : crashes) {
      const double at = start / signal.rate + 0.005;
      float most = 0;
      for (const EnvelopePoint& point : points) {
        if (std::abs(point.seconds - at) < 0.01) most = std::max(most, point.blanked);
      }
      EXPECT_GT(most, 0.5f) << inARow << " " << at;
    }
  }
}

// Crashes in a row that outlast the longest blank are let through, but as what they are: the
// points over them carry them as noise, not as a clean level (a decoder weighing the envelope
// read them as a dot in the pause). And once they are over, the band's level is what it was
// before them, so a crash a little later is blanked (held at the crashes' level, decaying, it
// let that one through).
TEST(ImpulseBlankerTest, CrashesTooLongToBlankAreNoiseAndTheNextIsBlanked) {
  CwSignal signal;
  signal.snrDb = 0;
  signal.amplitude = 0.1;
  signal.leadSeconds = 2;
  std::vector<float> samples = signal.Render(kText);
  for (const double start : {0.8, 0.86, 0.92}) AddCrash(samples, signal, start, 0.02, 25);
  AddCrash(samples, signal, 1.12, 0.01, 25);
  const std::vector<EnvelopePoint> points = Envelope(samples, signal);
  int over = 0;
  float later = 0;
  for (const EnvelopePoint& point : points) {
    if (point.seconds > 0.82 && point.seconds < 0.97) {
      ++over;
      EXPECT_TRUE(point.blanked > 0 || point.noise > 1) << point.seconds << " " << point.noise;
    }
    if (std::abs(point.seconds - 1.13) < 0.01) later = std::max(later, point.blanked);
  }
  EXPECT_GT(over, 50);
  EXPECT_GT(later, 0.5f);
}

// Once a crash has left the filter's window, the window is whole again: no point says the
// blanker took out less of it than one sample, at a sound card's rates too (there a block's
// share of a window is no binary fraction; the shares summed as floats left a residue that kept
// the points after a crash "partly blanked", and the decoder weighing the envelope left every
// such point out of the signal's and the noise's levels).
TEST(ImpulseBlankerTest, TheWindowIsWholeAgainAfterACrash) {
  for (const int rate : {8000, 44100, 48000}) {
    CwSignal signal;
    signal.rate = rate;
    signal.snrDb = 0;
    signal.amplitude = 0.1;
    signal.leadSeconds = 1;
    std::vector<float> samples = signal.Render(kText);
    for (double start = 1.4; start < 6; start += 0.37) AddCrash(samples, signal, start, 0.02, 30);
    // As the station's sound input: the pitch searched, the unit learnt.
    ToneDetectorOptions options;
    options.initialUnitSeconds = 0.04;
    int residues = 0;
    for (const EnvelopePoint& point :
         Envelope(samples, signal, LookbackDetectorOptions(options, RecordingDecodeOptions{}.squelchRatio))) {
      if (point.blanked > 0 && point.blanked < 1e-4f) ++residues;
    }
    EXPECT_EQ(residues, 0) << rate;
  }
}

// What the blanker took out of a window says nothing: a crash over a dot's start leaves points
// at the dot's level (not the gap's, held from before the crash), and one in the gap between
// two dots leaves no point at a mark's level there (the dots either side are not one mark).
TEST(ImpulseBlankerTest, PartlyBlankedWindowsShowWhatTheBlankerLeft) {
  CwSignal signal;
  signal.snrDb = 20;
  signal.amplitude = 0.1;
  signal.leadSeconds = 1.5;
  const std::string_view text = "SSSSS";
  const auto marks = Marks(signal, text);
  const double unit = signal.unitSeconds;
  const auto seconds = [&](double sample) { return sample / signal.rate; };
  std::vector<float> samples = signal.Render(text);
  // Over the start of the 2nd dot of the 1st, 2nd, 4th and 5th S, and in the middle of the gap
  // between the 2nd and 3rd dots of the 3rd.
  const std::vector<std::size_t> dotStarts = {1, 4, 10, 13};
  for (const std::size_t m : dotStarts) AddCrash(samples, signal, seconds(marks[m].first) - 0.004, 0.006, 30);
  const std::size_t gapAfter = 7;
  const double gapMiddle = 0.5 * seconds(marks[gapAfter].second + marks[gapAfter + 1].first);
  AddCrash(samples, signal, gapMiddle - 0.012, 0.004, 30);
  const std::vector<EnvelopePoint> points = Envelope(samples, signal);

  // The dot's level: the points at the middle of the dots without a crash.
  double dot = 0;
  int n = 0;
  for (const EnvelopePoint& point : points) {
    for (const std::size_t m : {0u, 2u, 3u, 5u, 6u}) {
      if (std::abs(point.seconds - 0.5 * seconds(marks[m].first + marks[m].second)) < 0.005) dot += point.level, ++n;
    }
  }
  ASSERT_GT(n, 0);
  dot /= n;
  for (const std::size_t m : dotStarts) {
    // The points whose window lies inside the dot (half a unit wide, centred on the point).
    for (const EnvelopePoint& point : points) {
      if (point.seconds < seconds(marks[m].first) + 0.3 * unit ||
          point.seconds > seconds(marks[m].second) - 0.3 * unit) {
        continue;
      }
      if (point.blanked >= 1) continue;
      EXPECT_GT(point.level, 0.6 * dot) << m << " " << point.seconds;
    }
  }
  for (const EnvelopePoint& point : points) {
    if (std::abs(point.seconds - gapMiddle) <= 0.1 * unit && point.blanked < 1) {
      EXPECT_LT(point.level, 0.5 * dot) << point.seconds;
    }
  }
}

// A window the blanker took out whole is measured unblanked: a crash is wideband, so inside the
// narrow filter the tone still shows through it (a clipped one's at the share of its samples
// left unclipped). At 0 dB in 2500 Hz, crashes 25 dB over the tone over the whole of dots and
// over the middle of letter gaps, clipped: where they hide a dot the points stand a tone's
// power over where they hide a gap, and where they hide a gap the noise they say they carry is
// what they show. (Held from before the crash, the points over a dot stood at the gap's level.)
TEST(ImpulseBlankerTest, WhollyBlankedWindowsShowTheToneUnderTheCrash) {
  CwSignal signal;
  signal.snrDb = 0;
  signal.amplitude = 0.1;
  signal.leadSeconds = 1.5;
  const std::string_view text = "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
  const auto marks = Marks(signal, text);
  const auto seconds = [&](double sample) { return sample / signal.rate; };
  std::vector<float> samples = signal.Render(text);
  // Every fourth E under a crash from just before it, and the gap after every other two.
  std::vector<double> dots;
  std::vector<double> gaps;
  for (std::size_t m = 0; m + 4 < marks.size(); m += 4) {
    dots.push_back(seconds(marks[m].first) - 0.005);
    gaps.push_back(0.5 * seconds(marks[m + 2].second + marks[m + 3].first) - 0.015);
  }
  for (const double start : dots) AddCrash(samples, signal, start, 0.02, 25);
  for (const double start : gaps) AddCrash(samples, signal, start, 0.02, 25);
  const std::vector<EnvelopePoint> points = Envelope(samples, signal);

  // Mean powers (level²) and noise of the points near these times (seconds, ± `reach`).
  struct Mean {
    double power = 0;
    double noise = 0;
    int n = 0;
  };
  const auto meanNear = [&](const std::vector<double>& times, double reach, bool hidden) {
    Mean mean;
    for (const EnvelopePoint& point : points) {
      if ((point.blanked >= 1) != hidden) continue;
      for (const double t : times) {
        if (std::abs(point.seconds - t) <= reach) {
          mean.power += point.level * point.level;
          mean.noise += point.noise;
          ++mean.n;
        }
      }
    }
    if (mean.n > 0) mean.power /= mean.n, mean.noise /= mean.n;
    return mean;
  };
  // The tone's power at the middle of the E after each crashed one, the floor's in the middle of
  // the gap before it.
  std::vector<double> clearDots;
  std::vector<double> clearGaps;
  for (std::size_t m = 1; m + 4 < marks.size(); m += 4) {
    clearDots.push_back(0.5 * seconds(marks[m].first + marks[m].second));
    clearGaps.push_back(0.5 * seconds(marks[m].second + marks[m + 1].first));
  }
  const Mean floor = meanNear(clearGaps, 0.03, false);
  const double tone = meanNear(clearDots, 0.01, false).power - floor.power;
  ASSERT_GT(floor.n, 0);
  ASSERT_GT(tone, 10 * floor.power);
  // Alike in the crashes: from 20 to 50 ms after each one began (the dot's middle).
  std::vector<double> dotMiddles;
  std::vector<double> gapMiddles;
  for (const double start : dots) dotMiddles.push_back(start + 0.035);
  for (const double start : gaps) gapMiddles.push_back(start + 0.035);
  const Mean overDots = meanNear(dotMiddles, 0.015, true);
  const Mean overGaps = meanNear(gapMiddles, 0.015, true);
  ASSERT_GT(overDots.n, 20);
  ASSERT_GT(overGaps.n, 20);
  EXPECT_GT(overDots.power - overGaps.power, 0.5 * tone);
  const double gapNoise = floor.power * (1 + overGaps.noise);
  EXPECT_GT(overGaps.power, 0.5 * gapNoise);
  EXPECT_LT(overGaps.power, 2 * gapNoise);
}

// Two overs of ours at 650 Hz with a pause between, and a neighbour 60 Hz above, as strong,
// keying all the while (at its own speed): the detector stays on our pitch, over the pause
// too, and does not walk over on the skirt of the neighbour's keying.
TEST(PitchLockTest, StaysOnTheStationAcquiredWhileANeighbourKeys) {
  CwSignal ours;
  ours.amplitude = 0.2;
  ours.leadSeconds = 0;
  CwSignal neighbour = ours;
  neighbour.pitchHz = ours.pitchHz + 60;
  neighbour.unitSeconds = 0.05;
  std::vector<float> samples(static_cast<std::size_t>(ours.rate), 0.0f);
  for (const std::string_view over : {"UA3ABC DE DL1XYZ GM OM TNX FER CALL", "DL1XYZ DE UA3ABC R GM TNX FER RPRT"}) {
    const std::vector<float> keyed = ours.Render(over);
    samples.insert(samples.end(), keyed.begin(), keyed.end());
    samples.resize(samples.size() + 6 * static_cast<std::size_t>(ours.rate), 0.0f);
  }
  // The neighbour from half a second after ours begins, keying its text over and over; white
  // noise 10 dB under the tones in 2500 Hz over the whole file.
  const std::vector<float> other = neighbour.Render("CQ CQ CQ DE RA9QW RA9QW K ");
  for (std::size_t i = 3 * ours.rate / 2, j = 0; i < samples.size(); ++i, j = (j + 1) % other.size()) {
    samples[i] += other[j];
  }
  std::mt19937 random(5);
  const double tonePower = ours.amplitude * ours.amplitude / 2;
  std::normal_distribution<double> white(0, std::sqrt(tonePower / 10 * (ours.rate / 2.0) / 2500));
  for (float& x : samples) x += static_cast<float>(white(random));

  ToneDetector detector(ours.rate, LookbackDetectorOptions({}, RecordingDecodeOptions{}.squelchRatio));
  std::vector<ToneEdge> edges;
  constexpr std::size_t kChunk = 512;
  double farthest = 0;
  for (std::size_t at = 0; at < samples.size(); at += kChunk) {
    const std::size_t size = std::min(kChunk, samples.size() - at);
    detector.Process(std::span<const float>(samples.data() + at, size), edges);
    const double pitch = detector.State().pitchHz;
    if (at > 2 * static_cast<std::size_t>(ours.rate) && pitch > 0) {
      farthest = std::max(farthest, std::abs(pitch - ours.pitchHz));
    }
  }
  EXPECT_LT(farthest, 15);
}

// A fast fade: 20 dB deep at 1 Hz (sinusoidal in dB), the unfaded tone 20 dB over white noise in
// 2500 Hz, so at the trough it stands at 0 dB. The levels in dB follow it element by element:
// every element is keyed once, where it was sent, and the noise of the three seconds after the
// text keys nothing (the peak held at the last element's level, not pulled onto the noise's
// own peaks). (The amplitude levels, averaged over their samples, lose elements on the fall.)
TEST(LevelsInDbTest, FollowAFastFadeElementByElement) {
  CwSignal signal;
  signal.amplitude = 0.2;
  signal.leadSeconds = 1;
  const std::string_view text = "TEST MOM TEST MOM PARIS";
  const auto marks = Marks(signal, text);
  std::vector<float> samples = signal.Render(text);
  samples.resize(samples.size() + 3 * static_cast<std::size_t>(signal.rate), 0.0f);
  std::mt19937 random(7);
  const double tonePower = signal.amplitude * signal.amplitude / 2;
  std::normal_distribution<double> white(0, std::sqrt(tonePower / 100 * (signal.rate / 2.0) / 2500));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double seconds = static_cast<double>(i) / signal.rate;
    const double fadeDb = -10 + 10 * std::cos(2 * std::numbers::pi * seconds);
    samples[i] = static_cast<float>(samples[i] * std::pow(10.0, fadeDb / 20) + white(random));
  }

  ToneDetectorOptions options = LookbackDetectorOptions(AtPitch(signal), RecordingDecodeOptions{}.squelchRatio);
  ASSERT_TRUE(options.levelsInDb);
  ToneDetector detector(signal.rate, options);
  std::vector<ToneEdge> edges;
  detector.Process(samples, edges);
  detector.Finish(edges);
  ASSERT_EQ(edges.size(), 2 * marks.size());
  const double unit = signal.unitSeconds * signal.rate;
  for (std::size_t m = 0; m < marks.size(); ++m) {
    EXPECT_TRUE(edges[2 * m].keyDown && !edges[2 * m + 1].keyDown) << m;
    EXPECT_NEAR(static_cast<double>(edges[2 * m].sample), marks[m].first, unit / 2) << m;
    EXPECT_NEAR(static_cast<double>(edges[2 * m + 1].sample), marks[m].second, unit / 2) << m;
  }
}

// The first over at 0 dB after an input silent until 0.3 s before it (a muted receiver, a
// sound input nothing played into), the pitch searched as the station's sound input does:
// every element is keyed once, where it was sent, and the noise coming on keys nothing, at a
// sound card's rate as at 8 kHz and through a receiver's CW filter. (Against the silence's
// floor the noise keyed long marks over the first letters; behind the CW filter, whose
// passband holds no power above the pitches, the input's coming back went unnoticed.)
TEST(FirstOverTest, IsKeyedAsSentAfterASilentInput) {
  struct Case {
    int rate;
    bool cwFilter;
  };
  for (const Case c : {Case{8000, false}, Case{48000, false}, Case{8000, true}}) {
    const std::string name = std::to_string(c.rate) + (c.cwFilter ? " CW filter" : "");
    CwSignal signal;
    signal.rate = c.rate;
    signal.amplitude = 0.2;
    signal.snrDb = 0;
    signal.leadSeconds = 2;
    const std::string_view text = "RA9QW DE W1AW";
    const auto marks = Marks(signal, text);
    std::vector<float> samples = signal.Render(text);
    std::fill(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(1.7 * c.rate), 0.0f);
    // The receiver's filter rings as the noise comes on.
    if (c.cwFilter) signal.CwFilter(samples);

    ToneDetectorOptions options = AtPitch(signal);
    options.fixedPitchHz = 0;
    options = LookbackDetectorOptions(options, RecordingDecodeOptions{}.squelchRatio);
    ToneDetector detector(c.rate, options);
    std::vector<ToneEdge> edges;
    detector.Process(samples, edges);
    detector.Finish(edges);
    // Over the text (the noise after it is another matter).
    std::erase_if(edges, [&](const ToneEdge& edge) {
      return static_cast<double>(edge.sample) > marks.back().second + 0.5 * c.rate;
    });
    EXPECT_EQ(edges.size(), 2 * marks.size()) << name;
    if (edges.size() != 2 * marks.size()) continue;
    const double unit = signal.unitSeconds * c.rate;
    for (std::size_t m = 0; m < marks.size(); ++m) {
      EXPECT_NEAR(static_cast<double>(edges[2 * m].sample), marks[m].first, unit / 2) << name << " " << m;
      EXPECT_NEAR(static_cast<double>(edges[2 * m + 1].sample), marks[m].second, unit / 2) << name << " " << m;
    }
  }
}

}  // namespace
}  // namespace didada
