#include "decode/lookback_decoder.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace didada {
namespace {

// Signs as elements, "|" after a word, "\n" after a text.
class Collect final : public DecodeSink {
 public:
  void OnSign(std::string_view elements, double margin) override {
    if (!text.empty() && text.back() != '|' && text.back() != '\n') text += ' ';
    text += elements;
    margins.push_back(margin);
  }
  void OnWordEnd() override { text += '|'; }
  void OnTextEnd() override { text += '\n'; }
  std::string text;
  std::vector<double> margins;
};

// How a sender keys: the unit at each letter, the dash/dot ratio and gap stretches, and a
// deterministic wobble of every element (a share of its length, alternating in sign).
struct Hand {
  double unitSeconds = 0.06;
  double fastUnitSeconds = 0;  // the words of the middle third, if set
  double dashRatio = 3;
  double letterGap = 3;
  double wordGap = 7;
  double wobble = 0;
};

// Keys `code` ("." and "-", " " between letters, "|" between words) at `start`; returns
// where it ends. Every edge goes to the decoder, which is advanced through the pause after.
double Key(LookbackDecoder& decoder, const std::string& code, const Hand& hand, double start, bool shown = true) {
  double t = start;
  int element = 0;
  std::size_t words = 0;
  std::size_t wordCount = 1;
  for (const char c : code) wordCount += c == '|';
  const auto unit = [&] {
    const bool fast = hand.fastUnitSeconds > 0 && words * 3 >= wordCount && words * 3 < 2 * wordCount;
    return fast ? hand.fastUnitSeconds : hand.unitSeconds;
  };
  const auto wobble = [&] { return 1 + hand.wobble * ((element++ % 3) - 1); };
  bool gapNext = false;
  for (const char c : code) {
    if (c == ' ' || c == '|') {
      t += unit() * (c == ' ' ? hand.letterGap : hand.wordGap) * wobble();
      words += c == '|';
      gapNext = false;
      continue;
    }
    if (gapNext) t += unit() * wobble();
    if (shown) decoder.SignalShownAt(t);
    decoder.OnEdge(t, true);
    t += unit() * (c == '.' ? 1 : hand.dashRatio) * wobble();
    decoder.OnEdge(t, false);
    gapNext = true;
  }
  for (double at = t; at < t + 3; at += 0.05) decoder.Advance(at);
  return t;
}

std::string Elements(std::string code) {
  for (char& c : code) {
    if (c == '.') c = '#';
    if (c == '-') c = '$';
    if (c == ' ') c = ' ';
  }
  return code;
}

constexpr const char* kCall = "..- .- ...-- .- -... -.-.|-.. .|-.. .-.. .---- -..- -.-- --..";  // UA3ABC DE DL1XYZ

std::string Expected(const std::string& code, int overs) {
  std::string one = Elements(code) + "|\n";
  std::string all;
  for (int i = 0; i < overs; ++i) all += one;
  return all;
}

TEST(LookbackDecoderTest, EveryOverDecodesFromItsFirstElementAcrossPauses) {
  struct Case {
    const char* name;
    Hand hand;
    double initialUnit;
  };
  const Case cases[] = {
      {"22 WPM, seeded near", {.unitSeconds = 0.0545}, 0.06},
      {"12 WPM, seeded at 30 WPM", {.unitSeconds = 0.1}, 0.04},
      {"35 WPM, seeded at 12 WPM", {.unitSeconds = 0.034}, 0.1},
      {"hand-sent: dashes 3.5 dots, long gaps, ±12 %",
       {.unitSeconds = 0.06, .dashRatio = 3.5, .letterGap = 3.8, .wordGap = 8.5, .wobble = 0.12},
       0.06},
      {"hand-sent: dashes 2.6 dots, short gaps",
       {.unitSeconds = 0.06, .dashRatio = 2.6, .letterGap = 2.6, .wordGap = 6, .wobble = 0.1},
       0.06},
  };
  for (const Case& c : cases) {
    Collect sink;
    LookbackDecoder decoder(sink, {.initialUnitSeconds = c.initialUnit});
    double t = 1;
    for (int over = 0; over < 3; ++over) t = Key(decoder, kCall, c.hand, t) + 5 + 2 * over;
    EXPECT_EQ(sink.text, Expected(kCall, 3)) << c.name;
  }
}

TEST(LookbackDecoderTest, ASpeedJumpWithinAnOverIsReadFromTheWordsThatShowIt) {
  const std::string text = std::string(kCall) + "|- -. -..-|..-. . .-.|-.-. .- .-.. .-..|..- .-.|.-. ... -";
  // 18 → 30 → 18 WPM and 30 → 18 → 30, the change between words.
  for (const auto& [slow, fast] : {std::pair{0.0667, 0.04}, std::pair{0.04, 0.0667}}) {
    Collect sink;
    LookbackDecoder decoder(sink, {.initialUnitSeconds = slow});
    Key(decoder, text, {.unitSeconds = slow, .fastUnitSeconds = fast}, 1);
    EXPECT_EQ(sink.text, Expected(text, 1)) << slow << " → " << fast;
  }
}

TEST(LookbackDecoderTest, TheSenderIsForgottenAfterHalfAMinuteOfSilence) {
  Collect sink;
  LookbackDecoder decoder(sink, {.initialUnitSeconds = 0.06});
  Key(decoder, kCall, {.unitSeconds = 0.06}, 1);
  EXPECT_TRUE(decoder.Timing().Known());
  for (double t = 10; t < 45; t += 0.5) decoder.Advance(t);
  EXPECT_FALSE(decoder.Timing().Known());
  // A new sender at another speed still decodes from the start.
  sink.text.clear();
  Key(decoder, kCall, {.unitSeconds = 0.1}, 45);
  EXPECT_EQ(sink.text, Expected(kCall, 1));
}

TEST(LookbackDecoderTest, StretchesTheDetectorNeverShowedAToneInAreSquelched) {
  Collect sink;
  LookbackDecoder decoder(sink, {.initialUnitSeconds = 0.06});
  Key(decoder, ". . -", {.unitSeconds = 0.06}, 1, false);
  EXPECT_EQ(sink.text, "");
  Key(decoder, kCall, {.unitSeconds = 0.06}, 10);
  EXPECT_EQ(sink.text, Expected(kCall, 1));

  Collect open;
  LookbackDecoder unsquelched(open, {.initialUnitSeconds = 0.06, .squelch = false});
  Key(unsquelched, ". . -", {.unitSeconds = 0.06}, 1, false);
  EXPECT_EQ(open.text, "# # $|\n");
}

TEST(LookbackDecoderTest, HeldSignsArePendingUntilThePauseAfterTheWord) {
  Collect sink;
  LookbackDecoder decoder(sink, {.initialUnitSeconds = 0.06});
  Key(decoder, kCall, {.unitSeconds = 0.06}, 1);
  sink.text.clear();
  // "DE" keyed, the pause after it not yet a word gap.
  decoder.SignalShownAt(20);
  const double edges[] = {20, 20.18, 20.24, 20.30, 20.36, 20.42, 20.60, 20.66};
  for (std::size_t i = 0; i < std::size(edges); ++i) decoder.OnEdge(edges[i], i % 2 == 0);
  decoder.Advance(20.75);
  EXPECT_EQ(sink.text, "");
  EXPECT_EQ(decoder.Pending(), "$## #");
  decoder.Advance(21.0);
  EXPECT_EQ(sink.text, "$## #|");
  EXPECT_EQ(decoder.Pending(), "");
}

}  // namespace
}  // namespace didada
