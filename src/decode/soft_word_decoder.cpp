#include "decode/soft_word_decoder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decoded_text.hpp"
#include "decode/word_lexicon.hpp"
#include "receive/sign_table.hpp"

namespace didada {
namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();

// Ticks per unit: fine enough that a dot's length is read to an eighth.
constexpr double kTicksPerUnit = 8;
// The longest stretch searched (units): more than the look-back's 80 held runs ever span.
constexpr double kLongestStretchUnits = 500;
// No run is longer than this (units): a longer space ends the stretch anyway.
constexpr double kLongestRunUnits = 12;
// The spread of the sender's runs around their centres, log-normal (a share of the length).
// Spaces vary more than marks, word gaps most. Tighter marks (0.16) bridge a blanked gap
// between two marks better, but lose a speed change inside a stretch and weak faded marks:
// the field corpus decodes best at 0.25.
constexpr double kMarkSpread = 0.25;
constexpr double kGapSpread = 0.3;
constexpr double kWordGapSpread = 0.4;
// ... but half the runs are taken to keep to their centre far more tightly (this share of the
// spread): a keyer's runs are whole units, blurred only by the envelope, while a hand's spread
// as wide as above. The mixture lets the timing bridge what a crash hides (dot, gap, dot in
// whole units outweighs a gap of their length) without losing a hand, a speed change inside a
// stretch or a weak faded mark, where a single tight spread lost them (the field corpus: static
// crashes at 0 dB 2.7 / 3.4 % to 2.2 / 2.5 % CER over four seed sets, speed jumps the same; a
// share of 0.8 lost the speed jumps, 0.4 gained as much).
constexpr double kTightShare = 0.5;
constexpr double kTightSpread = 0.6;
// Durations further than this many spreads from their centre are not searched.
constexpr double kSearchedSpreads = 3;
// Paths this much (log-likelihood) below the best ending at the same tick are dropped.
constexpr float kBeam = 30;
// What the space after a mark is, by what the letter so far allows. Words average about five
// letters, but a share of 0.2 merged hand-sent words whose gaps run short; 0.35 decodes the
// field corpus best (0.5 splits them again).
constexpr double kElementGapShare = 0.55;
constexpr double kWordGapShare = 0.35;  // of the gaps that close a sign
// How much less likely a sign no table knows is than a known one (log).
constexpr double kUnknownSignLog = -3;
// A single point's evidence never says more than this (log-likelihood ratio, before the
// correlation weight): an impulse the blanker missed, or a level estimated off, cannot decide
// a run by itself. The field corpus: 8 lets static crashes through as elements (21 % CER in
// English), 7 halves that, 5 and less lose weak elements in white noise.
constexpr double kMostPointEvidence = 7;
// The detector's window is half a unit; points inside one window say the same thing.
constexpr double kWindowUnits = 0.5;
// A run whose evidence for its own level sums to this much is clear (margin 1).
constexpr double kClearRunEvidence = 6;
// The key-down amplitude is taken as at least this many noise spreads.
constexpr double kLeastAmplitudeSpreads = 1.5;
// The pause after the stretch's last sign is at least this long (units), a letter gap's
// least: by the time the detector's pause closes a word, the envelope can already show the
// first part of the next word's first element, which is not a sign of this one.
constexpr double kLeastTrailUnits = 2.5;
// The key-down amplitude is also followed along the envelope itself: the most power, smoothed
// over this share of a unit, within this many units either side of a point. Every point inside
// a word lies within a letter gap's half of a mark, so a fade faster than the marks are apart
// is followed; the amplitude taken is the lesser of that and the marks' own, so a crash cannot
// raise it, and in a trough too deep for any mark the amplitude falls to the noise and the
// points say little either way (erasures) instead of calling everything a space.
constexpr double kUpperSmoothUnits = 0.25;
constexpr double kUpperReachUnits = 1.5;
// ... but never below this share of the marks' amplitude (-12 dB): a fade deeper than that
// leaves its marks in the noise anyway, and in a clean signal the word gap's faint leakage must
// not pass for an element.
constexpr double kLeastMarksShare = 0.25;
// Where the key-down amplitude followed along the envelope falls under this share of the
// marks' own (-3 dB), the envelope is in a fade: its edges lie anywhere in a wide stretch, so
// the paths through every boundary there are summed within a letter, as under a crash. (0.5
// gains less on the field corpus's fades; 0.8 loses a sign in a fast fade, 0.85 weak signs in white
// noise.)
constexpr double kFaintShare = 0.7;
// ... unless the blanker took something out within this many units: a crash's own neighbourhood
// keeps its own rule (summed only where it blanked), or its signs run together.
constexpr double kFaintClearUnits = kUpperReachUnits;
// A word in doubt (a sign's margin under DecodedText's clean one, or a crash or a fade in its
// ticks) whose runs one of the operators' own words (an abbreviation, a Q-code) explains
// nearly as well is taken as that word: what a crash or a fade hid, the timing alone cannot
// tell (dash or dot-gap-dot, a letter gap or a dot between two element gaps), and a word of the
// station's tables is far likelier than a string of letters no table knows. Within this much
// (log-likelihood): on the field corpus's four seed sets 2 and 5 both decoded worse than 3
// (static crashes at 0 dB 2.2 / 2.5 % CER without the words, 1.4 / 2.3 % with them).
constexpr double kLexiconBonus = 3;
// Only words this few elements or letter boundaries away from the one decoded are tried, their
// first (last) mark within this many units of the path's where the stretch begins (ends).
constexpr int kLexiconMostEdits = 3;
constexpr double kLexiconReachUnits = 8;
// Noise points needed to measure the noise.
constexpr std::size_t kLeastNoisePoints = 8;
// The pause before a stretch counts for its noise in blocks this long (seconds), back from the
// stretch until one whose median level is under this share of the noise around the stretch
// (-20 dB): the input was silent then, the band's noise not yet on. (At -12 dB a quiet block
// of white noise at -6 dB ends it now and then: the spaces of a weak stretch carry some of its
// marks.)
constexpr double kNoiseBlockSeconds = 0.25;
constexpr float kQuieterNoiseShare = 0.1f;
// A stretch's own speed is read within this ratio of the sender's.
constexpr double kMostSpeedRatio = 1.7;

// The Morse tree of every sign the receive table knows: node 0 is the empty letter, each
// node's children add a dot or a dash, and a node is a sign when some row holds it.
struct Tree {
  static constexpr std::size_t kAllUpTo = 5;
  struct Node {
    std::array<std::int16_t, 2> child{-1, -1};
    std::int16_t parent = -1;
    char element = 0;
    bool sign = false;
  };
  std::vector<Node> nodes;

  Tree() {
    nodes.emplace_back();
    for (const ReplacementRow& row : ReceiveSignTable) Add(row.search.substr(1, row.search.size() - 2), true);
    // Every code of up to five elements is a node, so a sign no table knows (a Ъ, a typo of
    // the sender's) is decoded as what was keyed.
    for (std::size_t length = 1; length <= kAllUpTo; ++length) {
      for (std::size_t bits = 0; bits < (std::size_t{1} << length); ++bits) {
        std::string elements;
        for (std::size_t i = 0; i < length; ++i) elements.push_back((bits >> i) & 1 ? '$' : '#');
        Add(elements, false);
      }
    }
  }
  void Add(std::string_view elements, bool isSign) {
    std::size_t at = 0;
    for (const char c : elements) {
      const std::size_t e = c == '$' ? 1 : 0;
      if (nodes[at].child[e] < 0) {
        Node node;
        node.parent = static_cast<std::int16_t>(at);
        node.element = c;
        nodes[at].child[e] = static_cast<std::int16_t>(nodes.size());
        nodes.push_back(node);
      }
      at = static_cast<std::size_t>(nodes[at].child[e]);
    }
    if (isSign) nodes[at].sign = true;
  }
  int Size() const { return static_cast<int>(nodes.size()); }
  bool HasChildren(int n) const {
    const Node& node = nodes[static_cast<std::size_t>(n)];
    return node.child[0] >= 0 || node.child[1] >= 0;
  }
};

const Tree& MorseTree() {
  static const Tree tree;
  return tree;
}

// log I0(z), the modified Bessel function of order zero: polynomial approximations below and
// above 3.75 (relative error under 1e-6), no special-function call per point.
double LogBesselI0(double z) {
  if (z < 3.75) {
    const double y = (z / 3.75) * (z / 3.75);
    return std::log(
        1 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.0360768 + y * 0.0045813))))));
  }
  const double y = 3.75 / z;
  const double poly =
      0.39894228 +
      y * (0.01328592 +
           y * (0.00225319 +
                y * (-0.00157565 +
                     y * (0.00916281 + y * (-0.02057706 + y * (0.02635537 + y * (-0.01647633 + y * 0.00392377)))))));
  return z - 0.5 * std::log(z) + std::log(poly);
}

// A log-normal duration's log-probability per tick, `ticks` long around `centre` ticks.
double DurationLog(int ticks, double centre, double spread) {
  const double x = std::log(ticks / centre) / spread;
  return -0.5 * x * x - std::log(ticks * spread * std::sqrt(2 * std::numbers::pi));
}

// The sender's runs: a mixture of the class's spread and the tight one of a keyer.
double RunLog(int ticks, double centre, double spread) {
  const double wide = DurationLog(ticks, centre, spread);
  const double tight = DurationLog(ticks, centre, kTightSpread * spread);
  const double most = std::max(wide, tight);
  return most + std::log((1 - kTightShare) * std::exp(wide - most) + kTightShare * std::exp(tight - most));
}

struct DurationTable {
  int least = 1;
  int most = 0;
  std::array<float, 128> log{};
  void Fill(double centre, double spread, int longest) {
    least = std::max(1, static_cast<int>(std::floor(centre * std::exp(-kSearchedSpreads * spread))));
    most = std::min({longest, static_cast<int>(std::ceil(centre * std::exp(kSearchedSpreads * spread))), 127});
    for (int d = least; d <= most; ++d)
      log[static_cast<std::size_t>(d)] = static_cast<float>(RunLog(d, centre, spread));
  }
};

// How far `value` stands inside its class among sorted log centres, as ClassifiedRun::margin.
double Margin(double value, std::span<const double> centres, std::size_t k) {
  double margin = 1e9;
  if (k > 0)
    margin = std::min(margin, (value - 0.5 * (centres[k] + centres[k - 1])) / (0.5 * (centres[k] - centres[k - 1])));
  if (k + 1 < centres.size()) {
    margin = std::min(margin, (0.5 * (centres[k] + centres[k + 1]) - value) / (0.5 * (centres[k + 1] - centres[k])));
  }
  return margin;
}

// What the space after a mark is, by what the letter so far allows (log).
struct GapShares {
  float elementOnly = 0;
  float elementOrSign = static_cast<float>(std::log(kElementGapShare));
  float letterAfterSign = static_cast<float>(std::log(1 - kWordGapShare));
  float wordAfterSign = static_cast<float>(std::log(kWordGapShare));
  float signAfterOpen = static_cast<float>(std::log(1 - kElementGapShare));
  float unknownSign = static_cast<float>(kUnknownSignLog);
};
const GapShares kShares;

// Adds a path's `score` to a cell: the best kept, or (`sum`) the paths summed.
void AddPath(float& cell, std::uint8_t& length, float score, int d, bool sum) {
  if (score > cell) length = static_cast<std::uint8_t>(d);
  if (!sum || cell == kNone) {
    cell = std::max(cell, score);
  } else {
    const float most = std::max(cell, score);
    cell = most + std::log1p(std::exp(-std::abs(cell - score)));
  }
}

}  // namespace

// The duration tables of a stretch's runs (ticks), from its centres.
struct SoftWordDecoder::Tables {
  std::array<DurationTable, 2> mark;
  DurationTable elementGap;
  DurationTable letterGap;
  DurationTable wordGap;
  explicit Tables(const Centres& centres) {
    const double perUnit = kTicksPerUnit;
    const int longest = static_cast<int>(kLongestRunUnits * perUnit);
    mark[0].Fill(perUnit, kMarkSpread, longest);
    mark[1].Fill(centres.dash / centres.unit * perUnit, kMarkSpread, longest);
    elementGap.Fill(perUnit, kGapSpread, longest);
    letterGap.Fill(centres.letterGap / centres.unit * perUnit, kGapSpread, longest);
    wordGap.Fill(centres.wordGap / centres.unit * perUnit, kWordGapSpread, longest);
  }
};

SoftWordDecoder::SoftWordDecoder() { MorseTree(); }

// A run that begins where a crash was blanked could begin anywhere there with much the same
// evidence (none, or the few noisy samples the blanker left of a window): the paths through
// every such place are summed, not the best taken, so dot, gap, dot under a crash weigh as
// much as one dash over it does, and a dot the crash left only its first samples of outweighs
// the two runs it costs. (Within a letter only: the root row keeps the best sign closed.)
bool SoftWordDecoder::BlankedStart(int from) const {
  return hidden_[static_cast<std::size_t>(from)] != 0 || (from > 0 && hidden_[static_cast<std::size_t>(from - 1)] != 0);
}

// So is a run after a letter's first element that begins in a fade away from any crash. (Not
// the first element's own start: summed over the pause before it, the many weak places it
// could begin in the noise add up to a stray element.)
bool SoftWordDecoder::FadedStart(int from) const {
  const int ticks = static_cast<int>(evidence_.size());
  const int clear = static_cast<int>(kFaintClearUnits * kTicksPerUnit);
  const bool faint =
      faint_[static_cast<std::size_t>(from)] != 0 || (from > 0 && faint_[static_cast<std::size_t>(from - 1)] != 0);
  return faint && hiddenCount_[static_cast<std::size_t>(std::min(ticks, from + clear))] ==
                      hiddenCount_[static_cast<std::size_t>(std::max(0, from - clear))];
}

SoftWordDecoder::Centres SoftWordDecoder::StretchCentres(const SoftStretch& stretch, const SenderTiming& timing) const {
  // The detector's threshold lengthens marks and shortens spaces by the same time; the
  // envelope's own edges lie where the key moved, so the centres are taken without that bias.
  const double bias = 0.5 * (timing.Dot() - timing.ElementGap());
  // The stretch's speed against the sender's, from its detected marks, each against the
  // nearer of the dot and dash centres; the sender's centres count for `priorRuns` marks.
  const double dot = std::log(timing.Dot());
  const double dash = std::log(timing.Dash());
  double shift = 0;
  double weight = stretch.priorRuns;
  for (const KeyRun& run : stretch.runs) {
    if (!run.mark) continue;
    const double length = std::log(std::max(run.seconds, 1e-4));
    shift += std::abs(length - dot) < std::abs(length - dash) ? length - dot : length - dash;
    weight += 1;
  }
  const double ratio = std::clamp(std::exp(shift / weight), 1 / kMostSpeedRatio, kMostSpeedRatio);
  return {.unit = ratio * timing.Unit(),
          .dash = ratio * (timing.Dash() - bias),
          .letterGap = ratio * (timing.LetterGap() + bias),
          .wordGap = ratio * (timing.WordGap() + bias)};
}

bool SoftWordDecoder::Levels(const SoftStretch& stretch, double window) {
  // The noise: points in the pause before the stretch, inside its detected spaces and in the
  // pause after it, away from any edge by more than half the detector's window. Its envelope
  // is Rayleigh; the median keeps a crash or a neighbour's element from inflating the spread.
  const auto& env = stretch.envelope;
  const auto firstAt = [&](double seconds) {
    return std::lower_bound(env.begin(), env.end(), seconds,
                            [](const EnvelopePoint& point, double at) { return point.seconds < at; });
  };
  const auto addNoise = [&](double a, double b, std::vector<float>& to) {
    for (auto it = firstAt(a); it != env.end() && it->seconds <= b; ++it) {
      if (it->blanked <= 0) to.push_back(it->level);
    }
  };
  const auto median = [](std::vector<float>& levels) {
    const auto middle = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    return *middle;
  };
  scratch_.clear();
  double t = stretch.start;
  for (const KeyRun& run : stretch.runs) {
    if (!run.mark) addNoise(t + window, t + run.seconds - window, scratch_);
    t += run.seconds;
  }
  addNoise(t + window, stretch.to, scratch_);
  // The pause before, block by block back from the stretch, as long as the input is as noisy
  // as around the stretch: a muted receiver or a silent sound input before the band's noise
  // came on (the first over after the station starts, the reply after the station's own over)
  // would otherwise pass its silence off as the noise the marks stand over.
  float reference = scratch_.size() >= kLeastNoisePoints ? median(scratch_) : 0;
  for (double end = stretch.start - window; end > stretch.pauseStart + window; end -= kNoiseBlockSeconds) {
    block_.clear();
    addNoise(std::max(end - kNoiseBlockSeconds, stretch.pauseStart + window), end, block_);
    if (block_.empty()) continue;
    const float level = median(block_);
    if (reference <= 0) reference = level;
    if (level < kQuieterNoiseShare * reference) break;
    scratch_.insert(scratch_.end(), block_.begin(), block_.end());
  }
  if (scratch_.size() < kLeastNoisePoints) return false;
  sigma_ = median(scratch_) / std::sqrt(2 * std::numbers::ln2);
  if (!(sigma_ > 0)) return false;

  // The key-down amplitude at each detected mark, from its points a half window inside its
  // edges (Rice: the mean power is the amplitude's plus twice the noise's).
  amplitudes_.clear();
  t = stretch.start;
  for (const KeyRun& run : stretch.runs) {
    if (run.mark) {
      double power = 0;
      double peak = 0;
      int n = 0;
      for (auto it = firstAt(t); it != env.end() && it->seconds <= t + run.seconds; ++it) {
        const EnvelopePoint& point = *it;
        if (point.blanked > 0) continue;
        const double level = point.level;
        peak = std::max(peak, level);
        if (point.seconds >= t + 0.5 * window && point.seconds <= t + run.seconds - 0.5 * window) {
          power += level * level;
          ++n;
        }
      }
      if (n == 0) power = peak * peak, n = 1;
      const double amplitude = std::sqrt(std::max(power / n - 2 * sigma_ * sigma_, 0.0));
      amplitudes_.emplace_back(t + 0.5 * run.seconds, std::max(amplitude, kLeastAmplitudeSpreads * sigma_));
    }
    t += run.seconds;
  }
  return !amplitudes_.empty();
}

void SoftWordDecoder::Upper(const SoftStretch& stretch, double window) {
  // Power smoothed over a short box (blanked points left out), then its running maximum over
  // the reach either side (a monotonic queue), made an amplitude by taking off the noise's share.
  const auto& env = stretch.envelope;
  const std::size_t n = env.size();
  powerSum_.assign(n + 1, 0.0);
  powerCount_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const bool used = env[i].blanked <= 0;
    const double level = env[i].level;
    powerSum_[i + 1] = powerSum_[i] + (used ? level * level : 0.0);
    powerCount_[i + 1] = powerCount_[i] + (used ? 1 : 0);
  }
  const double unit = window / kWindowUnits;
  const double half = 0.5 * kUpperSmoothUnits * unit;
  const double reach = kUpperReachUnits * unit;
  smoothed_.assign(n, -1.0);
  std::size_t lo = 0;
  std::size_t hi = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (lo < n && env[lo].seconds < env[i].seconds - half) ++lo;
    while (hi < n && env[hi].seconds <= env[i].seconds + half) ++hi;
    const int count = powerCount_[hi] - powerCount_[lo];
    if (count > 0) smoothed_[i] = (powerSum_[hi] - powerSum_[lo]) / count;
  }
  upper_.assign(n, 0.0);
  queue_.clear();
  std::size_t head = 0;
  std::size_t added = 0;
  const double least = kLeastAmplitudeSpreads * sigma_;
  const double noisePower = 2 * sigma_ * sigma_;
  for (std::size_t i = 0; i < n; ++i) {
    while (added < n && env[added].seconds <= env[i].seconds + reach) {
      while (queue_.size() > head && smoothed_[queue_.back()] <= smoothed_[added]) queue_.pop_back();
      queue_.push_back(added);
      ++added;
    }
    while (head < queue_.size() && env[queue_[head]].seconds < env[i].seconds - reach) ++head;
    const double most = head < queue_.size() ? smoothed_[queue_[head]] : 0.0;
    upper_[i] = std::max(least, std::sqrt(std::max(most - noisePower, 0.0)));
  }
}

void SoftWordDecoder::Ticks(const SoftStretch& stretch, double window) {
  const auto ticks = static_cast<std::size_t>(std::ceil((stretch.to - stretch.from) / tickSeconds_));
  evidence_.assign(ticks, 0.0);
  const double twoSigma2 = 2 * sigma_ * sigma_;
  hidden_.assign(ticks, 0);
  faint_.assign(ticks, 0);
  std::size_t next = 0;  // the first mark amplitude at or after the point
  const auto& env = stretch.envelope;
  Upper(stretch, window);
  for (std::size_t i = 0; i < env.size(); ++i) {
    const EnvelopePoint& point = env[i];
    if (point.seconds < stretch.from || point.seconds >= stretch.to) continue;
    while (next < amplitudes_.size() && amplitudes_[next].first < point.seconds) ++next;
    // The key-down amplitude here, between the marks around (a fade moves it within a word).
    double amplitude = 0;
    if (next == 0) {
      amplitude = amplitudes_.front().second;
    } else if (next == amplitudes_.size()) {
      amplitude = amplitudes_.back().second;
    } else {
      const auto& [t0, a0] = amplitudes_[next - 1];
      const auto& [t1, a1] = amplitudes_[next];
      amplitude = a0 + (a1 - a0) * (point.seconds - t0) / (t1 - t0);
    }
    const double marksAmplitude = amplitude;
    amplitude = std::min(amplitude, std::max(upper_[i], kLeastMarksShare * amplitude));
    // Rice over Rayleigh at this level. (A Gaussian on both levels decoded white noise a little
    // better and static crashes and speed jumps worse on the field corpus.)
    // The noise's power here: the floor's, and as much again as the detector says the point
    // carries over it (a window blanked in part, a crash's tail under the blanker's threshold).
    const double noisePower = twoSigma2 * (1 + std::max(0.0, static_cast<double>(point.noise)));
    const double level = point.level;
    const double llr = LogBesselI0(2 * level * amplitude / noisePower) - amplitude * amplitude / noisePower;
    const double step = i + 1 < env.size() ? std::min(env[i + 1].seconds - point.seconds, window) : 0.002;
    // A point the blanker took out, in part or whole, weighs whole: its widened noise (the
    // crash's own in the narrow filter's band) says how little it shows.
    const double weight = step / window;
    const auto tick = static_cast<std::size_t>((point.seconds - stretch.from) / tickSeconds_);
    if (tick < ticks) {
      evidence_[tick] += weight * std::clamp(llr, -kMostPointEvidence, kMostPointEvidence);
      // For Search: the blanker took part of the window out, or all of it. (Ticks without
      // points, beyond the envelope taken so far, are no crash.)
      if (point.blanked > 0) hidden_[tick] = 1;
      if (amplitude < kFaintShare * marksAmplitude) faint_[tick] = 1;
    }
  }
  cumulative_.assign(ticks + 1, 0.0);
  for (std::size_t k = 0; k < ticks; ++k) cumulative_[k + 1] = cumulative_[k] + evidence_[k];
  hiddenCount_.assign(ticks + 1, 0);
  for (std::size_t k = 0; k < ticks; ++k) hiddenCount_[k + 1] = hiddenCount_[k] + hidden_[k];
}

void SoftWordDecoder::Search(const Tables& tables) {
  const Tree& tree = MorseTree();
  const int nodes = tree.Size();
  const int ticks = static_cast<int>(evidence_.size());
  const auto at = [nodes](int tick, int node) {
    return static_cast<std::size_t>(tick) * static_cast<std::size_t>(nodes) + static_cast<std::size_t>(node);
  };
  const std::size_t cells = static_cast<std::size_t>(ticks + 1) * static_cast<std::size_t>(nodes);
  markScore_.assign(cells, kNone);
  markLength_.assign(cells, 0);
  spaceScore_.assign(cells, kNone);
  spaceLength_.assign(cells, 0);
  rootFrom_.assign(static_cast<std::size_t>(ticks + 1), -1);
  rootWordGap_.assign(static_cast<std::size_t>(ticks + 1), 0);
  // The lead-in: all space up to the tick where the first mark begins.
  for (int t = 0; t <= ticks; ++t) spaceScore_[at(t, 0)] = 0;

  const double perUnit = kTicksPerUnit;
  const auto& mark = tables.mark;
  const DurationTable& elementGap = tables.elementGap;
  const DurationTable& letterGap = tables.letterGap;
  const DurationTable& wordGap = tables.wordGap;

  for (int from = 0; from < ticks; ++from) {
    float bestSpace = kNone;
    float bestMark = kNone;
    for (int n = 0; n < nodes; ++n) {
      bestSpace = std::max(bestSpace, spaceScore_[at(from, n)]);
      bestMark = std::max(bestMark, markScore_[at(from, n)]);
    }
    const double base = cumulative_[static_cast<std::size_t>(from)];
    const bool blanked = BlankedStart(from);
    const bool faded = FadedStart(from);
    for (int n = 0; n < nodes; ++n) {
      const bool free = blanked || (faded && n > 0);
      const float space = spaceScore_[at(from, n)];
      if (space != kNone && space >= bestSpace - kBeam) {
        for (int e = 0; e < 2; ++e) {
          const int child = tree.nodes[static_cast<std::size_t>(n)].child[static_cast<std::size_t>(e)];
          if (child < 0) continue;
          const DurationTable& table = mark[static_cast<std::size_t>(e)];
          const int most = std::min(table.most, ticks - from);
          for (int d = table.least; d <= most; ++d) {
            const float score = space + table.log[static_cast<std::size_t>(d)] +
                                static_cast<float>(cumulative_[static_cast<std::size_t>(from + d)] - base);
            const std::size_t cell = at(from + d, child);
            AddPath(markScore_[cell], markLength_[cell], score, d, free);
          }
        }
      }
      const float markEnd = markScore_[at(from, n)];
      if (markEnd == kNone || markEnd < bestMark - kBeam) continue;
      const bool open = tree.HasChildren(n);
      const bool sign = tree.nodes[static_cast<std::size_t>(n)].sign;
      if (open) {
        const float start = markEnd + (sign ? kShares.elementOrSign : kShares.elementOnly);
        const int most = std::min(elementGap.most, ticks - from);
        for (int d = elementGap.least; d <= most; ++d) {
          const float score = start + elementGap.log[static_cast<std::size_t>(d)];
          const std::size_t cell = at(from + d, n);
          AddPath(spaceScore_[cell], spaceLength_[cell], score, d, free);
        }
      }
      if (n > 0) {
        // A letter may also close on a node no sign ends at: a sign no table knows comes out as
        // itself (the text shows a placeholder) rather than split into two known ones.
        const float start = markEnd + (open ? kShares.signAfterOpen : 0.0f) + (sign ? 0.0f : kShares.unknownSign);
        const int most = std::min(std::max(letterGap.most, wordGap.most), ticks - from);
        for (int d = std::min(letterGap.least, wordGap.least); d <= most; ++d) {
          const auto k = static_cast<std::size_t>(d);
          const float asLetter =
              d >= letterGap.least && d <= letterGap.most ? kShares.letterAfterSign + letterGap.log[k] : kNone;
          const float asWord = d >= wordGap.least && d <= wordGap.most ? kShares.wordAfterSign + wordGap.log[k] : kNone;
          const float score = start + std::max(asLetter, asWord);
          const std::size_t cell = at(from + d, 0);
          if (score > spaceScore_[cell]) {
            spaceScore_[cell] = score;
            spaceLength_[cell] = static_cast<std::uint8_t>(d);
            rootFrom_[static_cast<std::size_t>(from + d)] = static_cast<std::int16_t>(n);
            rootWordGap_[static_cast<std::size_t>(from + d)] = asWord > asLetter ? 1 : 0;
          }
        }
      }
    }
  }

  // The path ends on a whole sign followed by space to the end.
  endTick_ = -1;
  endNode_ = -1;
  float best = kNone;
  const int lastEnd = ticks - static_cast<int>(kLeastTrailUnits * perUnit);
  for (int t = 1; t <= lastEnd; ++t) {
    for (int n = 1; n < nodes; ++n) {
      const float score =
          markScore_[at(t, n)] + (tree.nodes[static_cast<std::size_t>(n)].sign ? 0.0f : kShares.unknownSign);
      if (score > best) {
        best = score;
        endTick_ = t;
        endNode_ = n;
      }
    }
  }
  // Nothing better than no mark at all: the stretch is noise.
  if (!(best > 0)) endTick_ = -1;
}

void SoftWordDecoder::Trace(const Centres& centres, SoftDecode& out) {
  const Tree& tree = MorseTree();
  const int nodes = tree.Size();
  const auto at = [nodes](int tick, int node) {
    return static_cast<std::size_t>(tick) * static_cast<std::size_t>(nodes) + static_cast<std::size_t>(node);
  };
  // The path's runs, last first: (start tick, ticks, class, letter node after a mark).
  struct Step {
    int start;
    int length;
    RunClass kind;
    int node;
  };
  std::vector<Step> steps;
  int t = endTick_;
  int n = endNode_;
  while (n > 0) {
    const int d = markLength_[at(t, n)];
    const char element = tree.nodes[static_cast<std::size_t>(n)].element;
    steps.push_back({t - d, d, element == '#' ? RunClass::Dot : RunClass::Dash, n});
    t -= d;
    const int parent = tree.nodes[static_cast<std::size_t>(n)].parent;
    if (parent > 0) {
      const int gap = spaceLength_[at(t, parent)];
      steps.push_back({t - gap, gap, RunClass::ElementGap, parent});
      t -= gap;
      n = parent;
      continue;
    }
    const int closed = rootFrom_[static_cast<std::size_t>(t)];
    if (closed < 0) break;
    const int gap = spaceLength_[at(t, 0)];
    steps.push_back(
        {t - gap, gap, rootWordGap_[static_cast<std::size_t>(t)] ? RunClass::WordGap : RunClass::LetterGap, 0});
    t -= gap;
    n = closed;
  }
  std::reverse(steps.begin(), steps.end());

  const std::array<double, 2> markCentres = {std::log(centres.unit), std::log(centres.dash)};
  const std::array<double, 3> gapCentres = {std::log(centres.unit), std::log(centres.letterGap),
                                            std::log(centres.wordGap)};
  out.firstMark = from_ + steps.front().start * tickSeconds_;
  out.lastMarkEnd = from_ + (steps.back().start + steps.back().length) * tickSeconds_;
  out.signs.clear();
  out.runs.clear();
  out.classes.clear();
  signTicks_.clear();
  int signFirst = -1;
  int signEnd = -1;
  SoftSign sign;
  sign.margin = 1e9;
  for (const Step& step : steps) {
    const double seconds = step.length * tickSeconds_;
    const bool isMark = step.kind == RunClass::Dot || step.kind == RunClass::Dash;
    // The run's timing margin among its level's classes, and its evidence for its level: a
    // run the envelope hardly shows (a fade, a blanked crash) is bridged by timing, never clean.
    const double length = std::log(seconds);
    const double timingMargin = isMark ? Margin(length, markCentres, step.kind == RunClass::Dot ? 0 : 1)
                                       : Margin(length, gapCentres,
                                                step.kind == RunClass::ElementGap  ? 0
                                                : step.kind == RunClass::LetterGap ? 1
                                                                                   : 2);
    const double evidence = cumulative_[static_cast<std::size_t>(step.start + step.length)] -
                            cumulative_[static_cast<std::size_t>(step.start)];
    const double margin = std::min(timingMargin, (isMark ? evidence : -evidence) / kClearRunEvidence);
    out.runs.push_back({seconds, isMark});
    out.classes.push_back({step.kind, margin});
    if (isMark) {
      sign.elements.push_back(step.kind == RunClass::Dot ? '#' : '$');
      sign.margin = std::min(sign.margin, margin);
      if (signFirst < 0) signFirst = step.start;
      signEnd = step.start + step.length;
    } else if (step.kind == RunClass::ElementGap) {
      sign.margin = std::min(sign.margin, margin);
    } else {
      sign.wordEnd = step.kind == RunClass::WordGap;
      out.signs.push_back(std::move(sign));
      signTicks_.emplace_back(signFirst, signEnd);
      signFirst = -1;
      sign = {};
      sign.margin = 1e9;
    }
  }
  if (!sign.elements.empty()) {
    sign.wordEnd = true;
    out.signs.push_back(std::move(sign));
    signTicks_.emplace_back(signFirst, signEnd);
  }
}

void SoftWordDecoder::WordRuns(std::span<const std::string> signs, bool trail, std::size_t wordAfter) {
  const Tree& tree = MorseTree();
  forcedRuns_.clear();
  lastClose_ = 0;
  for (std::size_t k = 0; k < signs.size(); ++k) {
    int node = 0;
    for (std::size_t e = 0; e < signs[k].size(); ++e) {
      const bool dash = signs[k][e] == '$';
      node = node < 0 ? -1 : tree.nodes[static_cast<std::size_t>(node)].child[dash ? 1 : 0];
      forcedRuns_.push_back({.mark = true, .dash = dash, .firstOfLetter = e == 0});
      const bool open = node >= 0 && tree.HasChildren(node);
      const bool sign = node >= 0 && tree.nodes[static_cast<std::size_t>(node)].sign;
      const float unknown = sign ? 0.0f : kShares.unknownSign;
      if (e + 1 < signs[k].size()) {
        forcedRuns_.push_back({.share = sign ? kShares.elementOrSign : kShares.elementOnly});
      } else if (k + 1 < signs.size()) {
        const bool word = k == wordAfter;
        forcedRuns_.push_back({.letterGap = !word,
                               .wordGap = word,
                               .share = (open ? kShares.signAfterOpen : 0.0f) + unknown +
                                        (word ? kShares.wordAfterSign : kShares.letterAfterSign)});
      } else {
        // As Search closes a path: at the stretch's end the sign alone, before a word gap (which
        // Forced adds) also what the node leaves open.
        lastClose_ = unknown + (trail || !open ? 0.0f : kShares.signAfterOpen);
      }
    }
  }
}

double SoftWordDecoder::Forced(int from, int to, bool leadIn, bool trail, const Tables& tables) {
  const int ticks = static_cast<int>(evidence_.size());
  const int span = to - from;
  if (span <= 0 || forcedRuns_.empty()) return kNone;
  // forcedFrom_[t]: the best (or summed) score of the runs so far ending at tick from + t.
  forcedFrom_.assign(static_cast<std::size_t>(span + 1), kNone);
  forcedTo_.assign(static_cast<std::size_t>(span + 1), kNone);
  const auto cell = [](std::vector<float>& v, int t) -> float& { return v[static_cast<std::size_t>(t)]; };
  // The space before the word: free in the stretch's lead-in, else a word gap after the mark
  // that ends at `from`.
  const DurationTable& wordGap = tables.wordGap;
  if (leadIn) {
    for (int t = 0; t <= span; ++t) cell(forcedFrom_, t) = 0;
  } else {
    for (int d = wordGap.least; d <= std::min(wordGap.most, span); ++d)
      cell(forcedFrom_, d) = kShares.wordAfterSign + wordGap.log[static_cast<std::size_t>(d)];
  }
  std::uint8_t length = 0;
  for (const WordRun& run : forcedRuns_) {
    std::fill(forcedTo_.begin(), forcedTo_.end(), kNone);
    const DurationTable& table = run.mark        ? tables.mark[run.dash ? 1 : 0]
                                 : run.letterGap ? tables.letterGap
                                 : run.wordGap   ? tables.wordGap
                                                 : tables.elementGap;
    for (int t = 0; t < span; ++t) {
      const float start = cell(forcedFrom_, t);
      if (start == kNone) continue;
      const int tick = from + t;
      // Summed where Search sums: a mark or an element gap that begins under a crash, or in a
      // fade but for a letter's first element.
      const bool sum =
          !run.letterGap && !run.wordGap && (BlankedStart(tick) || (FadedStart(tick) && !run.firstOfLetter));
      const double base = cumulative_[static_cast<std::size_t>(tick)];
      for (int d = table.least; d <= std::min(table.most, span - t); ++d) {
        float score = start + run.share + table.log[static_cast<std::size_t>(d)];
        if (run.mark) score += static_cast<float>(cumulative_[static_cast<std::size_t>(tick + d)] - base);
        AddPath(cell(forcedTo_, t + d), length, score, d, sum);
      }
    }
    std::swap(forcedFrom_, forcedTo_);
  }
  // The space after the word: to the stretch's end (the path's least trail left), or a word gap
  // up to the next word's first mark.
  const int lastEnd = ticks - static_cast<int>(kLeastTrailUnits * kTicksPerUnit);
  float best = kNone;
  for (int t = 0; t <= span; ++t) {
    const float end = cell(forcedFrom_, t);
    if (end == kNone) continue;
    if (trail) {
      if (from + t <= lastEnd) best = std::max(best, end + lastClose_);
    } else if (const int d = span - t; d >= wordGap.least && d <= wordGap.most) {
      best = std::max(best, end + lastClose_ + kShares.wordAfterSign + wordGap.log[static_cast<std::size_t>(d)]);
    }
  }
  return best;
}

void SoftWordDecoder::Rescore(const Tables& tables, bool textStart, SoftDecode& out) {
  const std::span<const LexiconWord> lexicon = WordLexicon();
  const int ticks = static_cast<int>(evidence_.size());
  const int reach = static_cast<int>(kLexiconReachUnits * kTicksPerUnit);
  const std::size_t count = out.signs.size();
  // The word that begins at sign `first`: its last sign.
  const auto lastOf = [&](std::size_t first) {
    std::size_t last = first;
    while (last + 1 < count && !out.signs[last].wordEnd) ++last;
    return last;
  };
  // The ticks of the words from sign `first` to `last`: from the last mark of the word before to
  // the first of the word after; first (last) in the stretch, from (to) a few elements before
  // (after) the path's own.
  const auto fromOf = [&](std::size_t first) {
    return first == 0 ? std::max(0, signTicks_[first].first - reach) : signTicks_[first - 1].second;
  };
  const auto toOf = [&](std::size_t last) {
    return last + 1 == count ? std::min(ticks, signTicks_[last].second + reach) : signTicks_[last + 1].first;
  };
  // Where the envelope hid something (a crash, a fade): a dot lost under a crash leaves the signs
  // either side clean.
  const auto hiddenIn = [&](int from, int to) {
    for (int t = from; t < to; ++t) {
      if (hidden_[static_cast<std::size_t>(t)] != 0 || faint_[static_cast<std::size_t>(t)] != 0) return true;
    }
    return false;
  };
  // The best of the operators' words for the signs `first` to `last` (parted into two words after
  // sign `wordAfter`, if any) that explains their ticks within the bonus of the path; or none.
  const auto better = [&](std::size_t first, std::size_t last, std::size_t wordAfter) -> const LexiconWord* {
    word_.clear();
    code_.clear();
    for (std::size_t i = first; i <= last; ++i) {
      word_.push_back(out.signs[i].elements);
      if (!code_.empty()) code_ += '|';
      code_ += out.signs[i].elements;
    }
    // One of them already (but for two words, which may be one of them parted).
    if (wordAfter == kNoWordGap &&
        std::any_of(lexicon.begin(), lexicon.end(), [&](const LexiconWord& w) { return w.code == code_; })) {
      return nullptr;
    }
    const bool leadIn = first == 0;
    const bool trail = last + 1 == count;
    const int from = fromOf(first);
    const int to = toOf(last);
    WordRuns(word_, trail, wordAfter);
    double best = Forced(from, to, leadIn, trail, tables) - kLexiconBonus;
    const LexiconWord* found = nullptr;
    for (const LexiconWord& candidate : lexicon) {
      if (EditDistance(code_, candidate.code, kLexiconMostEdits) > kLexiconMostEdits) continue;
      WordRuns(candidate.signs, trail);
      const double score = Forced(from, to, leadIn, trail, tables);
      if (score > best) {
        best = score;
        found = &candidate;
      }
    }
    return found;
  };
  rescored_.clear();
  for (std::size_t first = 0; first < count;) {
    const std::size_t last = lastOf(first);
    const LexiconWord* word = nullptr;
    std::size_t end = last;
    // A call sign's first part, a crash after it, would be bent into a word of the tables (UA
    // into UR) as readily as a word is mended.
    if (first == 0 && textStart) {
      rescored_.insert(rescored_.end(), out.signs.begin(), out.signs.begin() + static_cast<std::ptrdiff_t>(last + 1));
      first = last + 1;
      continue;
    }
    // Two words the path parted where the envelope hid the gap between them (a dot lost there
    // reads as a word gap): one of the operators' own words is likelier than the two.
    if (last + 1 < count && hiddenIn(signTicks_[last].second, signTicks_[last + 1].first)) {
      const std::size_t second = lastOf(last + 1);
      word = better(first, second, last - first);
      if (word != nullptr) end = second;
    }
    if (word == nullptr) {
      double least = 1e9;
      for (std::size_t i = first; i <= last; ++i) least = std::min(least, out.signs[i].margin);
      if (least < DecodedText::kCleanMargin || hiddenIn(fromOf(first), toOf(last)))
        word = better(first, last, kNoWordGap);
    }
    if (word == nullptr) {
      rescored_.insert(rescored_.end(), out.signs.begin() + static_cast<std::ptrdiff_t>(first),
                       out.signs.begin() + static_cast<std::ptrdiff_t>(last + 1));
    } else {
      // Taken from the word's likelihood, not its evidence: never clean.
      for (std::size_t k = 0; k < word->signs.size(); ++k) {
        const bool wordEnd = k + 1 == word->signs.size() && out.signs[end].wordEnd;
        rescored_.push_back({.elements = word->signs[k], .margin = 0, .wordEnd = wordEnd});
      }
    }
    first = end + 1;
  }
  std::swap(out.signs, rescored_);
}

bool SoftWordDecoder::Decode(const SoftStretch& stretch, const SenderTiming& timing, SoftDecode& out) {
  if (stretch.envelope.empty() || stretch.to <= stretch.from) return false;
  const Centres centres = StretchCentres(stretch, timing);
  // A stretch longer than a few words is no code (a carrier, a stuck key): the search's tables
  // grow with it, so it is left to the edges.
  if ((stretch.to - stretch.from) / centres.unit > kLongestStretchUnits) return false;
  const double window = kWindowUnits * centres.unit;
  if (!Levels(stretch, window)) return false;
  tickSeconds_ = centres.unit / kTicksPerUnit;
  from_ = stretch.from;
  Ticks(stretch, window);
  const Tables tables(centres);
  Search(tables);
  if (endTick_ < 0) return false;
  Trace(centres, out);
  Rescore(tables, stretch.textStart, out);
  return !out.signs.empty();
}

}  // namespace didada
