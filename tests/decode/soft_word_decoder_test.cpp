#include "decode/soft_word_decoder.hpp"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "decode/decoded_text.hpp"
#include "decode/lookback_decoder.hpp"

namespace didada {
namespace {

// Signs as elements with "|" after a word; the margins of the signs in order.
class Collect final : public DecodeSink {
 public:
  void OnSign(std::string_view elements, double margin) override {
    if (!text.empty() && text.back() != '|') text += ' ';
    text += elements;
    margins.push_back(margin);
  }
  void OnWordEnd() override { text += '|'; }
  void OnTextEnd() override {}
  std::string text;
  std::vector<double> margins;
};

constexpr double kUnit = 0.06;
constexpr double kStep = 0.002;  // seconds between envelope points, as the detector's

// The key-down intervals of `code` ("." "-", " " between letters, "|" between words) keyed
// perfectly at `start`.
std::vector<std::pair<double, double>> Keyed(const std::string& code, double start) {
  std::vector<std::pair<double, double>> marks;
  double t = start;
  bool gapNext = false;
  for (const char c : code) {
    if (c == ' ' || c == '|') {
      t += kUnit * (c == ' ' ? 3 : 7);
      gapNext = false;
      continue;
    }
    if (gapNext) t += kUnit;
    const double length = kUnit * (c == '.' ? 1 : 3);
    marks.emplace_back(t, t + length);
    t += length;
    gapNext = true;
  }
  return marks;
}

// What the air does to the keyed tone before the detector's envelope.
struct Air {
  double snr = 100;        // key-down amplitude over the noise's spread, in the window
  double fadeDb = 0;       // a fade this deep, sinusoidal from the start
  double fadeSeconds = 2;  // over this period
  // A crash over these seconds: blanked, and where it covers a window's middle the window is
  // measured unblanked, the crash this far over the noise's power inside it (in the floor's).
  double blankFrom = 0;
  double blankTo = 0;
  double crashExcess = 1000;
  double lateEdgeAt = 0;  // the detector's key-down nearest this time comes this much late
  double lateBy = 0;
  // The threshold stays at half the unfaded level, as a detector's does when the fade is faster
  // than its level tracking: the marks deep in a fade key nothing.
  bool fixedThreshold = false;
  // The input is all but silent before this time (80 dB under the noise, what a detector's
  // filters leave of digital silence): the band's noise comes on then (a receiver unmuted, a
  // sound input before anything plays into it).
  double silentUntil = 0;
  unsigned seed = 1;
};

struct Received {
  std::vector<EnvelopePoint> envelope;
  std::vector<std::pair<double, bool>> edges;  // a threshold's decisions
};

// The envelope a half-unit box filter gives of the keyed tone in complex white noise, and
// the edges a threshold halfway up the (ideally tracked) key-down level takes from it.
Received Receive(const std::vector<std::pair<double, double>>& marks, double seconds, const Air& air) {
  Received out;
  std::mt19937 random(air.seed);
  std::normal_distribution<double> normal;
  const double window = 0.5 * kUnit;
  const int perWindow = static_cast<int>(std::lround(window / kStep));
  // Noise per point so that the window's sum has a spread of 1 per component.
  const double pointNoise = std::sqrt(static_cast<double>(perWindow));
  std::vector<std::complex<double>> raw;
  std::vector<std::complex<double>> crashed;  // the same with the crash
  std::mt19937 crashRandom(air.seed + 1);
  for (double t = 0; t < seconds; t += kStep) {
    const double fade =
        std::pow(10, -air.fadeDb * 0.5 * (1 - std::cos(2 * std::numbers::pi * t / air.fadeSeconds)) / 20);
    bool down = false;
    for (const auto& [a, b] : marks) down = down || (t >= a && t < b);
    const double noise = t < air.silentUntil ? 1e-4 * pointNoise : pointNoise;
    raw.emplace_back((down ? air.snr * fade : 0) + noise * normal(random), noise * normal(random));
    const bool crash = t >= air.blankFrom && t < air.blankTo;
    const double crashNoise = crash ? std::sqrt(air.crashExcess) * pointNoise : 0;
    crashed.push_back(raw.back() + crashNoise * std::complex<double>(normal(crashRandom), normal(crashRandom)));
  }
  bool key = false;
  int held = 0;
  double changedAt = 0;
  for (std::size_t i = 0; i + perWindow < raw.size(); ++i) {
    // As the detector's: a window the crash covers in part is the mean of what is left, that
    // much noisier; one whose middle it covers is taken out whole.
    std::complex<double> sum = 0;
    std::complex<double> whole = 0;
    int kept = 0;
    int covered = 0;
    for (int k = 0; k < perWindow; ++k) {
      const double at = static_cast<double>(i + static_cast<std::size_t>(k)) * kStep;
      whole += crashed[i + static_cast<std::size_t>(k)];
      if (at >= air.blankFrom && at < air.blankTo) {
        ++covered;
        continue;
      }
      sum += raw[i + static_cast<std::size_t>(k)];
      ++kept;
    }
    const double t = (static_cast<double>(i) + 0.5 * perWindow) * kStep;
    const bool crash = t >= air.blankFrom && t < air.blankTo;
    const double level = crash ? std::abs(whole) / perWindow : std::abs(sum) / kept;
    const double share = crash ? 1 : 1 - static_cast<double>(kept) / perWindow;
    const double noise = crash ? air.crashExcess * covered / perWindow : static_cast<double>(perWindow) / kept - 1;
    out.envelope.push_back({t, static_cast<float>(level), static_cast<float>(share), static_cast<float>(noise)});
    // The edges: over a crash the detector's held window (here as a threshold sees the crash).
    const double edgeLevel = crash ? 30 * air.snr : level;
    const double fade =
        std::pow(10, -air.fadeDb * 0.5 * (1 - std::cos(2 * std::numbers::pi * t / air.fadeSeconds)) / 20);
    // As the detector does, a change counts once it has held for half a unit, from where it began.
    const bool above = edgeLevel > 0.5 * air.snr * (air.fixedThreshold ? 1.0 : fade);
    if (above == key) {
      held = 0;
    } else if (held++ == 0) {
      changedAt = t;
    } else if (held >= perWindow) {
      key = above;
      held = 0;
      out.edges.emplace_back(changedAt, key);
    }
  }
  if (air.lateBy > 0) {
    auto late = out.edges.end();
    for (auto it = out.edges.begin(); it != out.edges.end(); ++it) {
      if (it->second &&
          (late == out.edges.end() || std::abs(it->first - air.lateEdgeAt) < std::abs(late->first - air.lateEdgeAt))) {
        late = it;
      }
    }
    late->first += air.lateBy;
  }
  return out;
}

std::string Decode(const Received& received, bool soft, std::vector<double>* margins = nullptr) {
  Collect sink;
  LookbackDecoder decoder(sink, {.initialUnitSeconds = kUnit, .squelch = false, .soft = soft});
  decoder.SetUnitHint(kUnit);
  // The envelope arrives in chunks ahead of the edges it covers, as from the detector.
  std::size_t point = 0;
  const auto feed = [&](double upTo) {
    const std::size_t begin = point;
    while (point < received.envelope.size() && received.envelope[point].seconds <= upTo) ++point;
    decoder.OnEnvelope(std::span(received.envelope).subspan(begin, point - begin));
  };
  for (const auto& [t, down] : received.edges) {
    feed(t + 0.1);
    decoder.OnEdge(t, down);
  }
  const double end = received.envelope.back().seconds;
  for (double t = received.edges.back().first; t < end; t += 0.05) {
    feed(t + 0.1);
    decoder.Advance(t);
  }
  decoder.Finish(end);
  if (margins) *margins = sink.margins;
  return sink.text;
}

std::string Elements(std::string code) {
  for (char& c : code) c = c == '.' ? '#' : c == '-' ? '$' : c;
  return code + "|";
}

// "CQ DE UA3ABC": ten letters, long enough for the sender's timing to show.
constexpr const char* kText = "-.-. --.-|-.. .|..- .- ...-- .- -... -.-.";

TEST(SoftWordDecoderTest, DecodesFromTheEnvelopeWhereAThresholdFails) {
  struct Case {
    const char* name;
    Air air;
  };
  // SNRs are the key-down amplitude over the noise's spread (per component) in the detector's
  // window: 6 is 12.6 dB, the field corpus's -6 dB in 2500 Hz at 20 WPM.
  const Case cases[] = {
      {"weak: the threshold's edges crackle", {.snr = 6, .seed = 4}},
      {"weaker", {.snr = 5.5, .seed = 6}},
      {"a 14 dB fade, the bottom at the end", {.snr = 25, .fadeDb = 14, .fadeSeconds = 3, .seed = 5}},
      {"a 10 dB fade every 0.6 s: the A of ABC in a trough, its dot's edges anywhere there (the "
       "paths through them summed)",
       {.snr = 14, .fadeDb = 10, .fadeSeconds = 0.6, .seed = 4}},
      {"a crash over the gap between the dashes of Q, blanked",
       {.snr = 8, .blankFrom = 1.5, .blankTo = 1.6, .seed = 7}},
      {"a letter's first dash begun two units late: the detector's pause looks a word gap",
       {.snr = 20, .lateEdgeAt = 6.14, .lateBy = 0.12, .seed = 9}},
  };
  const std::string expected = Elements(kText);
  for (const Case& c : cases) {
    const auto marks = Keyed(kText, 0.5);
    const Received received = Receive(marks, marks.back().second + 2, c.air);
    // The fixture is a real test only if the threshold's own reading is wrong.
    EXPECT_NE(Decode(received, false), expected) << c.name;
    EXPECT_EQ(Decode(received, true), expected) << c.name;
  }
}

TEST(SoftWordDecoderTest, SilenceBeforeTheBandsNoiseIsNotItsNoise) {
  // Four seconds of a silent input, then the band's noise, then the first over: the noise the
  // marks stand over is the band's, however soon before the over it came on.
  const std::string expected = Elements(kText);
  for (const double noiseLead : {0.1, 0.3, 1.0}) {
    const auto marks = Keyed(kText, 4 + noiseLead);
    const Received received = Receive(marks, marks.back().second + 2, {.snr = 8, .silentUntil = 4, .seed = 3});
    EXPECT_EQ(Decode(received, true), expected) << "noise " << noiseLead << " s before the over";
  }
}

TEST(SoftWordDecoderTest, FollowsAFadeFasterThanTheDetectedMarks) {
  // A 10-12 dB fade every 0.6 s (ten units), the threshold fixed: it keys only the marks near
  // each peak, and the key-down level read from those alone stands far over the marks in each
  // trough. The whole text is given as one stretch, as the look-back holds it over a fade.
  struct Case {
    const char* name;
    Air air;
  };
  const Case cases[] = {
      {"strong", {.snr = 40, .fadeDb = 12, .fadeSeconds = 0.6, .fixedThreshold = true, .seed = 3}},
      {"in noise", {.snr = 24, .fadeDb = 10, .fadeSeconds = 0.6, .fixedThreshold = true, .seed = 8}},
  };
  for (const Case& c : cases) {
    const auto marks = Keyed(kText, 0.5);
    const Received received = Receive(marks, marks.back().second + 1, c.air);
    std::vector<KeyRun> runs;
    for (std::size_t i = 0; i + 1 < received.edges.size(); ++i) {
      if (i == 0 && !received.edges[i].second) continue;
      runs.push_back({received.edges[i + 1].first - received.edges[i].first, received.edges[i].second});
    }
    ASSERT_FALSE(runs.empty());
    SenderTiming timing(kUnit);
    timing.MarkKnown();
    const double start = received.edges.front().first;
    const SoftStretch stretch{.envelope = received.envelope,
                              .from = 0.3,
                              .to = received.envelope.back().seconds,
                              .pauseStart = 0,
                              .start = start,
                              .runs = runs};
    SoftWordDecoder decoder;
    SoftDecode decoded;
    ASSERT_TRUE(decoder.Decode(stretch, timing, decoded)) << c.name;
    std::string text;
    for (const SoftSign& sign : decoded.signs) text += sign.elements + (sign.wordEnd ? "|" : " ");
    EXPECT_EQ(text, Elements(kText)) << c.name;
  }
}

// A crash blanked from the middle of one dot to the middle of the next: the run that ends inside
// it could end anywhere there, and dot, gap, dot explains the envelope as well as one dash does.
TEST(SoftWordDecoderTest, ACrashOverTwoDotsDoesNotReadAsADash) {
  const auto marks = Keyed(kText, 0.5);
  // The marks of "...--" (3) are the 17th to 21st.
  for (const std::size_t first : {17u, 18u}) {
    const double from = 0.5 * (marks[first].first + marks[first].second);
    const double to = 0.5 * (marks[first + 1].first + marks[first + 1].second);
    const Received received =
        Receive(marks, marks.back().second + 2, {.snr = 20, .blankFrom = from, .blankTo = to, .seed = 11});
    EXPECT_EQ(Decode(received, true), Elements(kText)) << first;
  }
}

// How many of the text's dots, each under a crash of its own (`air` for the dot keyed from
// `from` to `to`), are decoded with the text whole, of how many tried over two noise seeds.
template <class MakeAir>
std::pair<int, int> DotsKeptUnderCrashes(MakeAir air) {
  const auto marks = Keyed(kText, 0.5);
  int kept = 0;
  int tried = 0;
  for (unsigned seed = 1; seed <= 2; ++seed) {
    for (const auto& [from, to] : marks) {
      if (to - from > 1.5 * kUnit) continue;
      kept += Decode(Receive(marks, marks.back().second + 2, air(from, to, seed)), true) == Elements(kText) ? 1 : 0;
      ++tried;
    }
  }
  return {kept, tried};
}

// A crash over all of a dot but its first tenth (and a little of the gap after it): the dot shows
// only in the few windows the blanker took out in part, each the noisier for it. Whether it was
// keyed is in doubt, yet a dot that could begin anywhere there (the paths summed) outweighs the
// two runs it costs more often than not, against a fifth of the time when only the best path
// through the crash counts.
TEST(SoftWordDecoderTest, ADotACrashLeftOnlyTheStartOfIsMostlyKept) {
  const auto [kept, tried] = DotsKeptUnderCrashes([](double from, double, unsigned seed) {
    return Air{.snr = 8, .blankFrom = from + 0.1 * kUnit, .blankTo = from + 1.1 * kUnit, .seed = seed};
  });
  EXPECT_GT(2 * kept, tried) << kept << " of " << tried;
}

// A short crash over the whole of a dot and a little either side, the field corpus's 0 dB in
// 2500 Hz: 20 dB over the tone across the band, it stands only some 10 dB over the floor inside
// the narrow filter's (under the tone), and the dot shows through its noise in the windows
// measured unblanked. Timing alone (no evidence under the crash) loses a third of such dots.
TEST(SoftWordDecoderTest, ADotWhollyUnderACrashShowsThroughItsNoise) {
  const auto [kept, tried] = DotsKeptUnderCrashes([](double from, double to, unsigned seed) {
    return Air{
        .snr = 12, .blankFrom = from - 0.3 * kUnit, .blankTo = to + 0.3 * kUnit, .crashExcess = 10, .seed = seed};
  });
  EXPECT_GT(4 * kept, 3 * tried) << kept << " of " << tried;
}

// The same under a crash three times as strong, where the dot hardly shows: a keyer's runs are
// whole units, so dot and gaps of a unit each fit what the crash hides far better than one space
// their length. (With every run spread as widely as a hand's, a third of such dots were lost.)
TEST(SoftWordDecoderTest, ADotACrashAlmostHidesIsKeptByAKeyersTiming) {
  const auto [kept, tried] = DotsKeptUnderCrashes([](double from, double to, unsigned seed) {
    return Air{
        .snr = 12, .blankFrom = from - 0.3 * kUnit, .blankTo = to + 0.3 * kUnit, .crashExcess = 30, .seed = seed};
  });
  EXPECT_GT(4 * kept, 3 * tried) << kept << " of " << tried;
}

// A crash that hides an element whole, with nothing of the tone showing through it, leaves the
// timing unable to tell what it hid: the E of DE, or a gap as long as both; the first dot of P
// (.--.), or a longer gap before G (--.). A word of the station's own tables that fits as well is
// taken (DE, PSE; K, whose dot or letter gap the timing already told); a word a clear element
// rules out is not (TNT, the N's dot hidden, is no TNX: its last letter is a dash alone).
TEST(SoftWordDecoderTest, TheOperatorsOwnWordsBridgeWhatACrashHid) {
  struct Case {
    const char* code;
    std::size_t hidden;  // the mark under the crash
    const char* decoded;
  };
  const Case cases[] = {
      {"-.-. --.-|-.. .|..- .- ...-- .- -... -.-.", 11, "-.-. --.-|-.. .|..- .- ...-- .- -... -.-."},
      {"-.-. --.-|..- .- ...-- .- -... -.-.|.--. ... .", 28, "-.-. --.-|..- .- ...-- .- -... -.-.|.--. ... ."},
      {"-.-. --.-|..- .- ...-- .- -... -.-.|-.-", 29, "-.-. --.-|..- .- ...-- .- -... -.-.|-.-"},
      {"-.-. --.-|..- .- ...-- .- -... -.-.|- -. -", 30, "-.-. --.-|..- .- ...-- .- -... -.-.|- - -"},
  };
  for (const Case& c : cases) {
    const auto marks = Keyed(c.code, 0.5);
    ASSERT_LT(c.hidden, marks.size());
    const auto [from, to] = marks[c.hidden];
    const Received received =
        Receive(marks, marks.back().second + 2,
                {.snr = 12, .blankFrom = from - 0.3 * kUnit, .blankTo = to + 0.3 * kUnit, .crashExcess = 1e6});
    EXPECT_EQ(Decode(received, true), Elements(c.decoded)) << c.code;
  }
}

// In a fade a word can lose a dot at a trough and read as two words (here 73 after a call sign,
// 20 dB fades every 0.9 s): one of the operators' own words that explains both as well is
// likelier than the two, so the 73 (and the K after it) comes out whole. (The call sign before it
// lies deeper in the fades.)
TEST(SoftWordDecoderTest, TwoWordsAFadePartedAreOneOfTheOperatorsOwn) {
  const auto marks = Keyed("..- .- ...-- .- -... -.-.|--... ...--|-.-", 0.5);
  const Received received = Receive(marks, marks.back().second + 2, {.snr = 20, .fadeDb = 20, .fadeSeconds = 0.9});
  const std::string got = Decode(received, true);
  const std::string tail = Elements("--... ...--|-.-");
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail) << got;
}

// A crash just after a call sign's first part (UA, then 3ABC after the crash) leaves room for an
// R's last dot: taken for one of the operators' words, UA would read UR. At the start of a text,
// where a call sign stands more often than not, the word is left as the envelope shows it.
TEST(SoftWordDecoderTest, ATextsFirstWordIsNotBentIntoOneOfTheOperatorsWords) {
  const auto marks = Keyed("..- .-", 0.5);
  const double end = marks.back().second;
  const Received received = Receive(
      marks, end + 1, {.snr = 12, .blankFrom = end + 0.7 * kUnit, .blankTo = end + 2.3 * kUnit, .crashExcess = 1e6});
  std::vector<KeyRun> runs;
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    runs.push_back({marks[i].second - marks[i].first, true});
    runs.push_back({marks[i + 1].first - marks[i].second, false});
  }
  runs.push_back({end - marks.back().first, true});
  const SenderTiming timing(kUnit);
  const auto decode = [&](bool textStart) {
    SoftWordDecoder decoder;
    SoftDecode out;
    const SoftStretch stretch{.envelope = received.envelope,
                              .from = marks.front().first - 3 * kUnit,
                              .to = end + 0.9,
                              .pauseStart = 0,
                              .start = marks.front().first,
                              .runs = runs,
                              .textStart = textStart};
    std::string text;
    if (!decoder.Decode(stretch, timing, out)) return text;
    for (const SoftSign& sign : out.signs) text += (text.empty() ? "" : " ") + sign.elements;
    return text;
  };
  EXPECT_EQ(decode(true), "##$ #$");
  EXPECT_EQ(decode(false), "##$ #$#") << "the crash leaves room for an R";
}

TEST(SoftWordDecoderTest, ASignBridgedByTimingAloneIsNeverClean) {
  const auto marks = Keyed(kText, 0.5);
  // The crash blanks Q (--.- at 1.34 s) from the middle of its first dash to the start of its
  // second: only the timing tells the gap between them.
  const Received received = Receive(marks, marks.back().second + 2, {.snr = 20, .blankFrom = 1.40, .blankTo = 1.60});
  std::vector<double> margins;
  EXPECT_EQ(Decode(received, true, &margins), Elements(kText));
  ASSERT_EQ(margins.size(), 10u);
  EXPECT_LT(margins[1], DecodedText::kCleanMargin);
  for (const std::size_t i : {0u, 2u, 3u, 9u}) EXPECT_GE(margins[i], DecodedText::kCleanMargin) << i;
}

}  // namespace
}  // namespace didada
