// The field corpus: QSO overs keyed into WAV files (8 kHz, and 44.1 and 48 kHz for crashes as a
// sound card captures them, wideband) under the conditions operators hear,
// written deterministically (fixed seeds) so every run scores the same audio.
//
//   bench_field_corpus OUTDIR [SEED_SET]
//
// SEED_SET (0 unless given) adds 1000 times itself to every seed: the same conditions on other
// noise, crashes and timing, to tell a decoder's real gains from one seed's luck.
//
// writes OUTDIR/<lang>_<condition>.wav and OUTDIR/corpus.tsv, one line per file:
//   file <TAB> lang <TAB> condition <TAB> over 1 <TAB> over 2 ...
// (UTF-8 texts; each over starts with the called station's call sign, with no tuning word,
// and overs are parted by 5–10 s of silence).
//
// SNR is key-down tone power over white-noise power in 2500 Hz, of the unfaded tone; the rows
// named ...mean take it of the faded signal's mean key-down power instead (20 dB deep sinusoidal
// fading averages about 5.5 dB under the unfaded tone, so their noise is that much weaker).
//
// Every row has seeds of its own (one a language), so a row added anywhere leaves the other
// files byte for byte as they were.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Peak of the key-down tone before main rescales the file, so its power is 0.25² / 2 = 0.03125.
// Noise, neighbour and crashes are all set relative to it.
constexpr double kAmplitude = 0.25;
// Length of the raised-cosine rise and fall: 40 samples at 8 kHz.
constexpr double kEdgeSeconds = 0.005;
constexpr double kNoiseBandHz = 2500;

// Morse codes of the characters the texts use, UTF-8 keys.
const std::map<std::string, std::string>& Codes() {
  // Latin and Cyrillic letters that look alike are separate keys, since their UTF-8 bytes differ.
  // A character without an entry, such as Ё, Ъ or a full stop, makes the `at` lookup in KeyOver
  // throw, so add its code before using it in a text.
  static const std::map<std::string, std::string> codes = {
      {"A", ".-"},    {"B", "-..."},  {"C", "-.-."},   {"D", "-.."},   {"E", "."},     {"F", "..-."},  {"G", "--."},
      {"H", "...."},  {"I", ".."},    {"J", ".---"},   {"K", "-.-"},   {"L", ".-.."},  {"M", "--"},    {"N", "-."},
      {"O", "---"},   {"P", ".--."},  {"Q", "--.-"},   {"R", ".-."},   {"S", "..."},   {"T", "-"},     {"U", "..-"},
      {"V", "...-"},  {"W", ".--"},   {"X", "-..-"},   {"Y", "-.--"},  {"Z", "--.."},  {"0", "-----"}, {"1", ".----"},
      {"2", "..---"}, {"3", "...--"}, {"4", "....-"},  {"5", "....."}, {"6", "-...."}, {"7", "--..."}, {"8", "---.."},
      {"9", "----."}, {"/", "-..-."}, {"?", "..--.."}, {"А", ".-"},    {"Б", "-..."},  {"В", ".--"},   {"Г", "--."},
      {"Д", "-.."},   {"Е", "."},     {"Ж", "...-"},   {"З", "--.."},  {"И", ".."},    {"Й", ".---"},  {"К", "-.-"},
      {"Л", ".-.."},  {"М", "--"},    {"Н", "-."},     {"О", "---"},   {"П", ".--."},  {"Р", ".-."},   {"С", "..."},
      {"Т", "-"},     {"У", "..-"},   {"Ф", "..-."},   {"Х", "...."},  {"Ц", "-.-."},  {"Ч", "---."},  {"Ш", "----"},
      {"Щ", "--.-"},  {"Ы", "-.--"},  {"Ь", "-..-"},   {"Э", "..-.."}, {"Ю", "..--"},  {"Я", ".-.-"},
  };
  return codes;
}

struct Texts {
  const char* lang;
  std::vector<std::string> overs;
};

// The order matters: languages are seeded one after another, and main picks the neighbour's over
// by its position in the list.
const std::array<Texts, 2>& AllTexts() {
  static const std::array<Texts, 2> texts = {{
      {"en",
       {"UA3ABC DE DL1XYZ GM OM TNX FER CALL UR RST 579 579 NAME JOHN QTH BERLIN HW CPY K",
        "DL1XYZ DE UA3ABC R GM JOHN TNX FER RPRT UR RST 599 NAME IVAN QTH MOSCOW WX COLD K",
        "UA3ABC DE DL1XYZ FB IVAN RIG IS 100 W ANT DIPOLE 73 ES GL", "W1AW DE RA9QW QRZ? PSE AGN UR CALL K",
        "RA9QW DE W1AW QSL 73 TU"}},
      {"ru",
       {"УА3АБЦ ДЕ РА1ВОЛ ДОБРЫЙ ВЕЧЕР СПАСИБО ЗА ВЫЗОВ ВАШ РСТ 579 ИМЯ ОЛЕГ ГОРОД ПСКОВ КАК ПРИНЯЛИ К",
        "РА1ВОЛ ДЕ УА3АБЦ ВСЕ ПРИНЯЛ ОЛЕГ ВАШ РСТ 599 ИМЯ ЮРИЙ ГОРОД ТВЕРЬ ПОГОДА ХОРОШАЯ К",
        "УА3АБЦ ДЕ РА1ВОЛ СПАСИБО ЮРИЙ ЗА СВЯЗЬ ЖЕЛАЮ УДАЧИ 73 ДО ВСТРЕЧИ", "РЖ3ДЦ ДЕ УВ9ЧЭ ВСЕМ ЩУКА ЧАЙ ЭХО ШУМ К",
        "УВ9ЧЭ ДЕ РЖ3ДЦ ПРИНЯЛ 73"}},
  }};
  return texts;
}

// Splits UTF-8 text by the lead byte: below 0x80 one byte, below 0xE0 two (the Cyrillic letters),
// otherwise three. The text must be valid UTF-8 without four-byte characters.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c < 0xE0 ? 2 : 3);
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// One keyed element or gap: seconds, key down or up, and the tone's pitch offset at its start.
struct Run {
  double seconds;
  bool down;
};

struct Condition {
  std::string name;
  std::array<std::uint32_t, 2> seeds{};  // of the files in AllTexts()'s order of languages
  double snrDb = 100;                    // 100: no noise
  double wpm = 22;
  double pitchHz = 650;
  double fadeHz = 0;            // sinusoidal fading, 0 to −20 dB
  bool meanSnr = false;         // SNR of the faded signal's mean power, not of the unfaded tone
  double neighbourHz = 0;       // a second station this far above the pitch (0: none)
  double neighbourDb = 0;       // its strength over ours
  double crashesPerSecond = 0;  // impulsive noise
  bool hand = false;            // hand-sent timing
  bool speedJumps = false;      // 18 → 30 → 18 WPM within each over
  double driftHz = 0;           // the pitch moves this far over the file
  double chirpHz = 0;           // each element starts this far off and settles in 20 ms
  bool noiseOnly = false;       // a minute of pure noise (SNR gives its level)
  int rate = 8000;              // samples a second
  // The receiver is muted between the overs (the station's own transmissions): the input is
  // silent but from 0.2-1 s before each over to 0.3 s after it.
  bool mutedPauses = false;
  // The receiver's filter (0: none), a 4th-order Butterworth band-pass over the signal and the
  // noise both: a CW filter passes 400-900 Hz.
  double filterLowHz = 0;
  double filterHighHz = 0;
};

// The receiver's filter: high-pass then low-pass, each two Butterworth sections (bilinear
// transform), in place.
void Filter(std::vector<double>& samples, int rate, double lowHz, double highHz) {
  const std::array<double, 2> q = {0.54119610, 1.30656296};
  for (const bool high : {true, false}) {
    const double w0 = 2 * std::numbers::pi * (high ? lowHz : highHz) / rate;
    for (const double qk : q) {
      const double alpha = std::sin(w0) / (2 * qk);
      const double a0 = 1 + alpha;
      const double c = std::cos(w0);
      const double b0 = (high ? (1 + c) / 2 : (1 - c) / 2) / a0;
      const double b1 = (high ? -(1 + c) : 1 - c) / a0;
      const double a1 = -2 * c / a0;
      const double a2 = (1 - alpha) / a0;
      double z1 = 0;
      double z2 = 0;
      for (double& x : samples) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b0 * x - a2 * y;
        x = y;
      }
    }
  }
}

// The timeline of one over: runs in seconds.
std::vector<Run> KeyOver(const std::string& text, const Condition& condition, std::mt19937& random) {
  std::uniform_real_distribution<double> uniform(0, 1);
  std::vector<Run> runs;
  const auto words = [&] {
    // Starts with one empty word, and each space opens another. Two spaces in a row would give an
    // empty word, and so two word gaps end to end.
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& c : Characters(text)) {
      if (c == " ") {
        out.emplace_back();
      } else {
        out.back().push_back(c);
      }
    }
    return out;
  }();
  std::size_t letterCount = 0;
  std::size_t totalLetters = 0;
  for (const auto& word : words) totalLetters += word.size();
  // Dash length in dots, drawn once per over: 2.6 to 3.6 for a hand, exactly 3 otherwise.
  const double ratio = condition.hand ? 2.6 + uniform(random) * 1.0 : 3.0;
  // Random starting phase of the slow tempo sway in unitAt. It is drawn for machine sending too,
  // though used just for a hand.
  const double drift = uniform(random) * 2 * std::numbers::pi;
  // Dot length in seconds at a given letter of the over, from 1.2 / WPM: 66.7 ms at 18 WPM, 40 ms
  // at 30. With speed jumps an over of 60 letters has letters 0–19 at 18 WPM, 20–39 at 30 and
  // 40–59 at 18 again. A hand sways by up to 10% either way, through nearly one sine cycle per
  // over.
  const auto unitAt = [&](std::size_t letter) {
    double wpm = condition.wpm;
    if (condition.speedJumps) {
      const double share = static_cast<double>(letter) / static_cast<double>(totalLetters);
      wpm = share < 1.0 / 3 || share >= 2.0 / 3 ? 18 : 30;
    }
    double unit = 1.2 / wpm;
    if (condition.hand) unit *= 1 + 0.1 * std::sin(drift + 6.0 * static_cast<double>(letter) / totalLetters);
    return unit;
  };
  // Random factor for one run of hand sending. Machine sending gets exactly 1 and draws nothing
  // from the generator.
  const auto vary = [&](double low, double high) {
    return condition.hand ? low + (high - low) * uniform(random) : 1.0;
  };
  for (std::size_t w = 0; w < words.size(); ++w) {
    // letterCount already points at the next word's first letter, so the gap takes the tempo of
    // what follows it. Gaps are put only before words, letters and elements, so an over begins and
    // ends with the key down.
    if (w > 0) runs.push_back({7 * unitAt(letterCount) * vary(0.8, 1.6), false});
    for (std::size_t l = 0; l < words[w].size(); ++l) {
      const double unit = unitAt(letterCount);
      if (l > 0) runs.push_back({3 * unit * vary(0.8, 1.5), false});
      const std::string& code = Codes().at(words[w][l]);
      for (std::size_t e = 0; e < code.size(); ++e) {
        if (e > 0) runs.push_back({unit * vary(0.8, 1.3), false});
        const double length = code[e] == '.' ? 1 : ratio;
        runs.push_back({length * unit * vary(0.85, 1.15), true});
      }
      ++letterCount;
    }
  }
  return runs;
}

// Adds a keyed tone to `out` from sample `start` following `runs`.
void Synthesize(const std::vector<Run>& runs, int rate, std::size_t start, double amplitude, double pitchHz,
                double driftPerSample, double chirpHz, std::vector<double>& out, double& phase) {
  std::size_t at = start;
  const double edge = kEdgeSeconds * rate;
  for (const Run& run : runs) {
    const auto length = static_cast<std::size_t>(std::lround(run.seconds * rate));
    if (run.down) {
      for (std::size_t i = 0; i < length + static_cast<std::size_t>(edge) && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i);
        double shape = 1;
        if (t < edge) shape = 0.5 - 0.5 * std::cos(std::numbers::pi * t / edge);
        if (t >= static_cast<double>(length)) shape = 0.5 + 0.5 * std::cos(std::numbers::pi * (t - length) / edge);
        const double hz =
            pitchHz + driftPerSample * static_cast<double>(at + i) + chirpHz * std::exp(-t / (0.007 * rate));
        phase += 2 * std::numbers::pi * hz / rate;
        out[at + i] += amplitude * shape * std::sin(phase);
      }
    }
    at += length;
  }
}

double Seconds(const std::vector<Run>& runs) {
  double sum = 0;
  for (const Run& run : runs) sum += run.seconds;
  return sum;
}

void WriteWav(const std::filesystem::path& path, int rate, const std::vector<double>& samples) {
  std::ofstream file(path, std::ios::binary);
  const auto put32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  const auto put16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  file.write("RIFF", 4);
  put32(36 + bytes);
  file.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(rate));
  put32(static_cast<std::uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  file.write("data", 4);
  put32(bytes);
  for (const double x : samples) {
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767))));
  }
}

std::vector<Condition> Conditions() {
  std::vector<Condition> list;
  const auto add = [&](Condition c) { list.push_back(c); };
  add({.name = "clean", .seeds = {1, 22}});
  add({.name = "awgn+20", .seeds = {43, 44}, .snrDb = 20});
  add({.name = "awgn+6", .seeds = {2, 23}, .snrDb = 6});
  add({.name = "awgn0", .seeds = {3, 24}, .snrDb = 0});
  add({.name = "awgn-3", .seeds = {4, 25}, .snrDb = -3});
  add({.name = "awgn-6", .seeds = {5, 26}, .snrDb = -6});
  add({.name = "fade0.1+6", .seeds = {6, 27}, .snrDb = 6, .fadeHz = 0.1});
  add({.name = "fade0.1+6mean", .seeds = {45, 46}, .snrDb = 6, .fadeHz = 0.1, .meanSnr = true});
  add({.name = "fade1+6", .seeds = {7, 28}, .snrDb = 6, .fadeHz = 1});
  add({.name = "fade1+6mean", .seeds = {47, 48}, .snrDb = 6, .fadeHz = 1, .meanSnr = true});
  add({.name = "fade0.1clean", .seeds = {8, 29}, .fadeHz = 0.1});
  add({.name = "nb60-6", .seeds = {9, 30}, .snrDb = 0, .neighbourHz = 60, .neighbourDb = -6});
  add({.name = "nb60eq", .seeds = {10, 31}, .snrDb = 0, .neighbourHz = 60, .neighbourDb = 0});
  add({.name = "nb150eq", .seeds = {11, 32}, .snrDb = 0, .neighbourHz = 150, .neighbourDb = 0});
  add({.name = "crashes0", .seeds = {12, 33}, .snrDb = 0, .crashesPerSecond = 2});
  add({.name = "crashes+20", .seeds = {49, 50}, .snrDb = 20, .crashesPerSecond = 2});
  add({.name = "crashes0at44k", .seeds = {51, 52}, .snrDb = 0, .crashesPerSecond = 2, .rate = 44100});
  add({.name = "crashes0at48k", .seeds = {53, 54}, .snrDb = 0, .crashesPerSecond = 2, .rate = 48000});
  add({.name = "hand", .seeds = {13, 34}, .hand = true});
  add({.name = "hand0", .seeds = {14, 35}, .snrDb = 0, .hand = true});
  add({.name = "jumps0", .seeds = {15, 36}, .snrDb = 0, .speedJumps = true});
  add({.name = "drift0", .seeds = {16, 37}, .snrDb = 0, .driftHz = 50});
  add({.name = "chirp0", .seeds = {17, 38}, .snrDb = 0, .chirpHz = 40});
  add({.name = "pitch400", .seeds = {18, 39}, .snrDb = 0, .pitchHz = 400});
  add({.name = "pitch1000", .seeds = {19, 40}, .snrDb = 0, .pitchHz = 1000});
  add({.name = "wpm30", .seeds = {20, 41}, .snrDb = 0, .wpm = 30});
  add({.name = "muted0", .seeds = {55, 56}, .snrDb = 0, .mutedPauses = true});
  add({.name = "cwfilter0", .seeds = {57, 58}, .snrDb = 0, .filterLowHz = 400, .filterHighHz = 900});
  add({.name = "cwmuted0",
       .seeds = {59, 60},
       .snrDb = 0,
       .mutedPauses = true,
       .filterLowHz = 400,
       .filterHighHz = 900});
  add({.name = "noise", .seeds = {21, 42}, .snrDb = 0, .noiseOnly = true});
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seedSet = 0;
  if (argc == 3) {
    const std::string set = argv[2];
    if (set.empty() || set.size() > 6 || set.find_first_not_of("0123456789") != std::string::npos) {
      std::fputs("bench_field_corpus: SEED_SET is a whole number under a million\n", stderr);
      return 2;
    }
    seedSet = static_cast<std::uint32_t>(std::stoul(set));
  }
  if (argc != 2 && argc != 3) {
    std::fputs("usage: bench_field_corpus OUTDIR [SEED_SET]\n", stderr);
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  std::ofstream manifest(dir / "corpus.tsv");
  for (std::size_t language = 0; language < AllTexts().size(); ++language) {
    const Texts& texts = AllTexts()[language];
    for (const Condition& condition : Conditions()) {
      std::mt19937 random(condition.seeds[language] + 1000 * seedSet);
      std::uniform_real_distribution<double> uniform(0, 1);
      std::vector<std::vector<Run>> overs;
      std::vector<std::vector<Run>> neighbour;
      std::vector<double> starts;
      double t = 1.0 + uniform(random);
      if (!condition.noiseOnly) {
        for (const std::string& over : texts.overs) {
          overs.push_back(KeyOver(over, condition, random));
          starts.push_back(t);
          t += Seconds(overs.back()) + 5 + 5 * uniform(random);
        }
      } else {
        t = 60;
      }
      const int rate = condition.rate;
      std::vector<double> samples(static_cast<std::size_t>(t * rate), 0.0);
      const double driftPerSample = condition.driftHz / static_cast<double>(samples.size());
      double phase = 0;
      double neighbourPhase = 0;
      Condition other = condition;
      other.wpm = condition.wpm * 1.2;
      other.hand = false;
      other.speedJumps = false;
      for (std::size_t o = 0; o < overs.size(); ++o) {
        const auto start = static_cast<std::size_t>(starts[o] * rate);
        Synthesize(overs[o], rate, start, kAmplitude, condition.pitchHz, driftPerSample, condition.chirpHz, samples,
                   phase);
        if (condition.neighbourHz > 0) {
          // The neighbour works its own QSO while ours is on: it starts half a second later
          // and keys another over of the same file.
          const std::vector<Run> runs = KeyOver(texts.overs[(o + 2) % texts.overs.size()], other, random);
          Synthesize(runs, rate, start + static_cast<std::size_t>(rate / 2),
                     kAmplitude * std::pow(10, condition.neighbourDb / 20), condition.pitchHz + condition.neighbourHz,
                     0, 0, samples, neighbourPhase);
        }
      }
      // The faded signal's mean power over the unfaded one's, summed over the file: the pauses
      // are silent in both, so it is the fade's mean over the keying itself.
      double fadedShare = 1;
      if (condition.fadeHz > 0) {
        double unfaded = 0;
        double faded = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
          const double db =
              -10 + 10 * std::cos(2 * std::numbers::pi * condition.fadeHz * static_cast<double>(i) / rate);
          unfaded += samples[i] * samples[i];
          samples[i] *= std::pow(10, db / 20);
          faded += samples[i] * samples[i];
        }
        if (unfaded > 0) fadedShare = faded / unfaded;
      }
      if (condition.snrDb < 100) {
        const double tonePower = kAmplitude * kAmplitude / 2 * (condition.meanSnr ? fadedShare : 1);
        const double inBand = tonePower / std::pow(10, condition.snrDb / 10);
        std::normal_distribution<double> noise(0, std::sqrt(inBand * (rate / 2.0) / kNoiseBandHz));
        // Where the receiver is muted the noise is drawn all the same and left out.
        std::vector<bool> heard(condition.mutedPauses ? samples.size() : 0, false);
        for (std::size_t o = 0; o < overs.size() && condition.mutedPauses; ++o) {
          const double from = starts[o] - 0.2 - 0.8 * uniform(random);
          const double to = starts[o] + Seconds(overs[o]) + 0.3;
          for (auto i = static_cast<std::size_t>(from * rate);
               i < static_cast<std::size_t>(to * rate) && i < heard.size(); ++i) {
            heard[i] = true;
          }
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
          const double n = noise(random);
          if (!condition.mutedPauses || heard[i]) samples[i] += n;
        }
      }
      if (condition.filterHighHz > 0) Filter(samples, rate, condition.filterLowHz, condition.filterHighHz);
      // Full scale at the loudest sample before the crashes, which clip as they do in a receiver.
      double peak = 1e-9;
      for (const double x : samples) peak = std::max(peak, std::abs(x));
      const double scale = 0.9 / peak;
      for (double& x : samples) x *= scale;
      if (condition.crashesPerSecond > 0) {
        // Static crashes: bursts of wideband noise 20–40 dB over the tone, 2–20 ms long,
        // falling off exponentially.
        std::normal_distribution<double> burst(0, 1);
        const auto count = static_cast<std::size_t>(condition.crashesPerSecond * t);
        for (std::size_t k = 0; k < count; ++k) {
          const auto at = static_cast<std::size_t>(uniform(random) * static_cast<double>(samples.size()));
          const double length = (0.002 + 0.018 * uniform(random)) * rate;
          const double level = scale * kAmplitude * std::pow(10, (20 + 20 * uniform(random)) / 20);
          for (std::size_t i = 0; i < static_cast<std::size_t>(4 * length) && at + i < samples.size(); ++i) {
            samples[at + i] += level * std::exp(-static_cast<double>(i) / length) * burst(random);
          }
        }
      }
      if (condition.name == "clean" || condition.name == "hand" || condition.name == "jumps0") {
        // The same keying as a keyed line's timeline (station-loop passes of 20 µs): what the
        // keyed-line receivers get from a parallel or serial port.
        const std::string line = std::string(texts.lang) + "_line_" + condition.name + ".txt";
        std::ofstream timeline(dir / line);
        const auto passes = [](double seconds) { return std::max<long>(1, std::lround(seconds / 20e-6)); };
        double at = 0;
        for (std::size_t o = 0; o < overs.size(); ++o) {
          timeline << "space " << passes(starts[o] - at) << '\n';
          for (const Run& run : overs[o]) timeline << (run.down ? "mark " : "space ") << passes(run.seconds) << '\n';
          at = starts[o] + Seconds(overs[o]);
        }
        timeline << "space " << passes(3) << '\n';
        manifest << line << '\t' << texts.lang << '\t' << "line " << condition.name;
        for (const std::string& over : texts.overs) manifest << '\t' << over;
        manifest << '\n';
      }
      const std::string name = std::string(texts.lang) + "_" + condition.name + ".wav";
      WriteWav(dir / name, rate, samples);
      manifest << name << '\t' << texts.lang << '\t' << condition.name;
      if (!condition.noiseOnly) {
        for (const std::string& over : texts.overs) manifest << '\t' << over;
      }
      manifest << '\n';
    }
  }
  return 0;
}
