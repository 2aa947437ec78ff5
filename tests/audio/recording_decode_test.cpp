// A CW recording decoded the whole way: WAV file, tone detector, station loop, receiver.
#include "audio/recording_decode.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "audio/cw_signal.hpp"
#include "audio/recording_receive.hpp"
#include "audio/wav_reader.hpp"
#include "receive/receive_line.hpp"
#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

using testing::CwSignal;
using testing::U;
using testing::W;

// The texts the receiver hands over at word gaps, in UTF-8, joined by "|".
class CollectingSink final : public ReceiveSink {
 public:
  explicit CollectingSink(LanguageMode mode) : mode_(mode) {}
  // Pieces gather in line_ until a word gap, and only then does their text reach texts_. Whatever
  // follows the last word gap is therefore missing from texts(), so a test that expects the last
  // word also relies on a word gap being reported after it.
  void OnReceiveEvent(ReceiveEvent event) override {
    if (event != ReceiveEvent::WordGap) {
      line_.AppendPiece(PieceText(event), mode_);
      return;
    }
    // The bar goes in only once there is text before it, so word gaps that bring empty texts leave
    // texts_ empty instead of filling it with bars.
    if (!texts_.empty()) texts_ += "|";
    texts_ += U(line_.TakeText());
  }
  const std::string& texts() const { return texts_; }

 private:
  LanguageMode mode_;
  ReceiveLine line_;
  std::string texts_;
};

// A file that does not open gives an empty string as well, but the expectation inside has by then
// failed the calling test, so GivesNoText cannot pass by mistake.
std::string Decode(const std::filesystem::path& file, LanguageMode mode, ToneDetectorOptions detector = {}) {
  auto opened = WavReader::Open(file);
  EXPECT_TRUE(opened.ok()) << file;
  // EXPECT_TRUE does not stop the function, and ASSERT_TRUE cannot be used where a value is
  // returned, so this return keeps the dereference below from running on a failed result.
  if (!opened.ok()) return {};
  CollectingSink sink(mode);
  RecordingReceiveOptions options;
  options.detector = detector;
  ReceiveRecording(**opened, sink, options);
  return sink.texts();
}

// The expected end starts at the second VVV, with no underscore before it, so the first word may
// come out garbled while the detector and receiver settle. It holds no "|", so everything from
// there to the end must also arrive as one text.
constexpr std::string_view kLatin = "VVV VVV CQ DE UA3ABC K";
constexpr std::string_view kLatinEnd = "VVV__CQ__DE__UA3ABC__K_";
constexpr std::string_view kCyrillic = "ВВВ ВВВ ЧЕМ ЩИ ЭХО ЮЖНЫЙ ЯР 73";
constexpr std::string_view kCyrillicEnd = "ВВВ__ЧЕМ__ЩИ__ЭХО__ЮЖНЫЙ__ЯР__73_";

// The rows are aggregates filled in order, so one that sets a late field must spell out the
// earlier ones: the regenerated rows repeat mono, 16-bit PCM and pitch 0 to reach 0.6.
struct DecodeCase {
  const char* name;
  CwSignal signal;
  bool cyrillic;
  int channels = 1;
  int subtype = SF_FORMAT_PCM_16;
  double fixedPitchHz = 0;
  double regenerate = 0;
};

// Takes a plain function pointer, so the lambdas in the tables cannot capture anything. Each call
// starts from a fresh default signal, and rows do not affect each other.
CwSignal With(void (*change)(CwSignal&)) {
  CwSignal signal;
  change(signal);
  return signal;
}

const DecodeCase kDecodeCases[] = {
    {"clean_latin", CwSignal{}, false},
    {"clean_cyrillic", CwSignal{}, true},
    {"noise_plus_3_db", With([](CwSignal& s) { s.snrDb = 3; }), false},
    {"noise_plus_3_db_cyrillic", With([](CwSignal& s) { s.snrDb = 3; }), true},
    {"clipped", With([](CwSignal& s) { s.clipAt = 0.05; }), false},
    {"dc_offset", With([](CwSignal& s) { s.dcOffset = 0.3; }), false},
    {"drifts_50_hz", With([](CwSignal& s) { s.driftHz = 50; }), true},
    {"low_pitch_fast", With([](CwSignal& s) {
       s.pitchHz = 400;
       // At 50 units to the word PARIS this is about 34 words a minute; the 0.1 s of the slow row
       // is 12.
       s.unitSeconds = 0.035;
     }),
     false},
    {"high_pitch_slow", With([](CwSignal& s) {
       s.pitchHz = 1100;
       s.unitSeconds = 0.1;
     }),
     true},
    {"stereo_float_48_khz", With([](CwSignal& s) { s.rate = 48000; }), false, 2, SF_FORMAT_FLOAT},
    {"fixed_pitch", With([](CwSignal& s) { s.pitchHz = 700; }), false, 1, SF_FORMAT_PCM_16, 700},
    {"regenerated_clean", CwSignal{}, true, 1, SF_FORMAT_PCM_16, 0, 0.6},
    {"regenerated_noise_minus_3_db", With([](CwSignal& s) { s.snrDb = -3; }), false, 1, SF_FORMAT_PCM_16, 0, 0.6},
};

class RecordingDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RecordingDecodeTest, DecodesTheTextAfterTheWarmUp) {
  const DecodeCase& row = GetParam();
  testing::TempFolder folder;
  std::vector<float> samples = row.signal.Render(W(row.cyrillic ? kCyrillic : kLatin));
  if (row.channels == 2) {
    std::vector<float> stereo;
    // Both channels carry the same sample, so averaging them gives back the mono signal and the
    // row can expect the same text.
    for (const float x : samples) stereo.insert(stereo.end(), {x, x});
    samples = std::move(stereo);
  }
  const auto file = folder.path() / "signal.wav";
  testing::WriteWav(file, samples, row.signal.rate, row.channels, row.subtype);
  ToneDetectorOptions options;
  options.fixedPitchHz = row.fixedPitchHz;
  options.regenerate = row.regenerate;
  const std::string texts = Decode(file, row.cyrillic ? LanguageMode::Russian : LanguageMode::English, options);
  EXPECT_TRUE(texts.ends_with(row.cyrillic ? kCyrillicEnd : kLatinEnd)) << texts;
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordingDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The regenerator moves no edge more than half a unit from where it was detected, keeps the
// order, and brings the lengths of a weak signal's elements closer to whole units.
TEST(RegeneratorTest, PullsLengthsTowardsWholeUnitsWithinHalfAUnit) {
  CwSignal signal;
  signal.snrDb = -3;
  const std::vector<float> samples = signal.Render("PARIS PARIS PARIS PARIS");
  // Each call runs a new detector over the same samples, so the two edge lists differ only through
  // the regenerate option and can be compared index by index.
  const auto edgesOf = [&](double regenerate) {
    ToneDetectorOptions options;
    options.regenerate = regenerate;
    ToneDetector detector(signal.rate, options);
    std::vector<ToneEdge> edges;
    detector.Process(samples, edges);
    detector.Finish(edges);
    return edges;
  };
  const std::vector<ToneEdge> detected = edgesOf(0);
  const std::vector<ToneEdge> regenerated = edgesOf(0.6);
  // Has to stop the test on a mismatch, because the loop below indexes both lists by the size of
  // one.
  ASSERT_EQ(regenerated.size(), detected.size());
  const double unit = signal.unitSeconds * signal.rate;
  // How far a run is from 1 or 3 units, summed over the runs shorter than 5 units.
  const auto roughness = [&](const std::vector<ToneEdge>& edges) {
    double sum = 0;
    for (std::size_t i = 1; i < edges.size(); ++i) {
      const double units = static_cast<double>(edges[i].sample - edges[i - 1].sample) / unit;
      // A run of 1.8 units is measured against 1 and adds 0.8; one of 2.4 is measured against 3
      // and adds 0.6. The limit of 5 leaves out the word gaps, which are 7 units long.
      if (units < 5) sum += std::abs(units - (units < 2 ? 1 : 3));
    }
    return sum;
  };
  for (std::size_t i = 0; i < detected.size(); ++i) {
    EXPECT_EQ(regenerated[i].keyDown, detected[i].keyDown) << i;
    // The extra sample allows for rounding an edge to a whole sample.
    EXPECT_LE(std::abs(static_cast<double>(regenerated[i].sample - detected[i].sample)), unit / 2 + 1) << i;
    if (i > 0) {
      EXPECT_GT(regenerated[i].sample, regenerated[i - 1].sample) << i;
    }
  }
  // The summed error must fall by more than 40 percent, so a regenerator that leaves the edges
  // where they were fails here.
  EXPECT_LT(roughness(regenerated), 0.6 * roughness(detected));
}

// Nothing to decode: no text, and no crash.
struct QuietCase {
  const char* name;
  std::vector<float> (*make)();
};

const QuietCase kQuietCases[] = {
    {"digital_silence", [] { return std::vector<float>(8000 * 5, 0.0f); }},
    {"empty_file", [] { return std::vector<float>(); }},
    {"white_noise",
     [] {
       return With([](CwSignal& s) {
                s.amplitude = 0.01;
                // The noise has a thousand times the power of the tone, so the dots of the text
                // must not be picked out of it.
                s.snrDb = -30;
              })
           .Render("EEEEE");
     }},
    {"dc_only", [] { return std::vector<float>(8000 * 5, 0.5f); }},
};

class QuietRecordingTest : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietRecordingTest, GivesNoText) {
  testing::TempFolder folder;
  const auto file = folder.path() / "quiet.wav";
  testing::WriteWav(file, GetParam().make(), 8000);
  EXPECT_EQ(Decode(file, LanguageMode::English), "");
}

INSTANTIATE_TEST_SUITE_P(Recordings, QuietRecordingTest, ::testing::ValuesIn(kQuietCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The squelch as the preferences file writes it: a word or a level in dB; anything else is
// refused (the preferences then take "auto").
TEST(SquelchSetting, ReadsAutoOffAndALevel) {
  struct Case {
    std::string_view text;
    bool valid;
    bool squelch;
    double ratio;
  };
  // The ratio is one of power, 10^(dB/10): 10 dB gives 10, 0 dB gives 1 and 40 dB gives 1e4. 40 is
  // still accepted, 40.5 is not.
  constexpr Case kCases[] = {
      {"auto", true, true, kAutoSquelchRatio},
      {"off", true, false, 0},
      {"10", true, true, 10},
      {"0", true, true, 1},
      {"40", true, true, 1e4},
      {"40.5", false, false, 0},
      {"-3", false, false, 0},
      {"12dB", false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : kCases) {
    const std::optional<SoundDecode> parsed = ParseSquelch(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    // A refused text has no value to look into.
    if (!parsed) continue;
    EXPECT_TRUE(parsed->lookback) << c.text;
    EXPECT_EQ(parsed->squelch, c.squelch) << c.text;
    // The tolerance scales with the ratio, so for "off" it is zero and the parsed ratio must be
    // exactly 0.
    EXPECT_NEAR(parsed->squelchRatio, c.ratio, 1e-9 * c.ratio) << c.text;
  }
}

}  // namespace
}  // namespace didada
