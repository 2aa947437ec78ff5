#include "decode/sender_timing.hpp"

#include <algorithm>
#include <cmath>

namespace didada {
namespace {

// A perfect sender: dash 3 units, gaps 1, 3 and 7 units.
constexpr double kDashUnits = 3;
constexpr double kLetterUnits = 3;
constexpr double kWordUnits = 7;
// Neighbouring centres stay at least this far apart (ratios): hand-sent dashes are 2.6–3.6
// dots, gaps vary more, and a stretch that holds only one class must not split it in two.
constexpr double kLeastMarkRatio = 2.0;
constexpr double kLeastSpaceRatio = 1.7;
// Each run of a class moves its centre this share of the way (in log length): about the last
// ten runs of the class count.
constexpr double kLearnWeight = 0.2;
constexpr int kIterations = 6;
constexpr double kLeastLearnMargin = 0.2;
// What any hand keeps to, in units of dot plus element gap over two: the threshold's bias at
// most this share of a unit, dashes 2.4–3.8 units, letter gaps 2.2–4.5, word gaps 4.5–11.
constexpr double kMostBias = 0.25;
constexpr double kDashUnitsLeast = 2.4;
constexpr double kDashUnitsMost = 3.8;
constexpr double kLetterUnitsLeast = 2.2;
constexpr double kLetterUnitsMost = 4.5;
constexpr double kWordUnitsLeast = 4.5;
constexpr double kWordUnitsMost = 11;

// Clusters logarithmic lengths around `centres` (sorted, in/out), each centre holding
// `priorWeight` runs of its own; returns the class index of every value.
template <std::size_t N>
std::vector<int> Cluster(const std::vector<double>& values, std::array<double, N>& centres, double priorWeight,
                         double leastLogRatio) {
  std::vector<int> owner(values.size(), 0);
  const std::array<double, N> prior = centres;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    std::array<double, N> sum{};
    std::array<double, N> count{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      int best = 0;
      for (std::size_t k = 1; k < N; ++k) {
        if (std::abs(values[i] - centres[k]) < std::abs(values[i] - centres[best])) best = static_cast<int>(k);
      }
      owner[i] = best;
      sum[best] += values[i];
      count[best] += 1;
    }
    std::array<double, N> next{};
    for (std::size_t k = 0; k < N; ++k) next[k] = (priorWeight * prior[k] + sum[k]) / (priorWeight + count[k]);
    bool apart = true;
    for (std::size_t k = 1; k < N; ++k) apart = apart && next[k] - next[k - 1] >= leastLogRatio;
    if (!apart) break;
    centres = next;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    int best = 0;
    for (std::size_t k = 1; k < N; ++k) {
      if (std::abs(values[i] - centres[k]) < std::abs(values[i] - centres[best])) best = static_cast<int>(k);
    }
    owner[i] = best;
  }
  return owner;
}

template <std::size_t N>
double Margin(double value, const std::array<double, N>& centres, int owner) {
  double margin = 1e9;
  const auto k = static_cast<std::size_t>(owner);
  if (k > 0)
    margin = std::min(margin, (value - 0.5 * (centres[k] + centres[k - 1])) / (0.5 * (centres[k] - centres[k - 1])));
  if (k + 1 < N) {
    margin = std::min(margin, (0.5 * (centres[k] + centres[k + 1]) - value) / (0.5 * (centres[k + 1] - centres[k])));
  }
  return margin;
}

}  // namespace

void SenderTiming::Seed(double unitSeconds) {
  marks_ = {unitSeconds, kDashUnits * unitSeconds};
  spaces_ = {unitSeconds, kLetterUnits * unitSeconds, kWordUnits * unitSeconds};
  known_ = false;
}

double SenderTiming::Unit() const { return 0.5 * (marks_[0] + spaces_[0]); }

double SenderTiming::WordBoundary() const { return std::sqrt(spaces_[1] * spaces_[2]); }

std::vector<ClassifiedRun> SenderTiming::Classify(std::span<const KeyRun> runs, double priorWeight) const {
  std::vector<double> marks;
  std::vector<double> spaces;
  for (const KeyRun& run : runs) (run.mark ? marks : spaces).push_back(std::log(std::max(run.seconds, 1e-4)));
  std::array<double, 2> markCentres = {std::log(marks_[0]), std::log(marks_[1])};
  const std::array<double, 2> markPrior = markCentres;
  const std::vector<int> markOwner = Cluster(marks, markCentres, priorWeight, std::log(kLeastMarkRatio));
  // The stretch's speed against the centres, from its marks: the space centres follow it, so
  // a change of speed moves the gaps with the elements.
  double shift = 0;
  double weight = 0;
  for (std::size_t k = 0; k < 2; ++k) {
    const auto n = static_cast<double>(std::count(markOwner.begin(), markOwner.end(), static_cast<int>(k)));
    shift += n * (markCentres[k] - markPrior[k]);
    weight += n;
  }
  if (weight > 0) shift /= weight;
  std::array<double, 3> spaceCentres = {std::log(spaces_[0]) + shift, std::log(spaces_[1]) + shift,
                                        std::log(spaces_[2]) + shift};
  const std::vector<int> spaceOwner = Cluster(spaces, spaceCentres, priorWeight, std::log(kLeastSpaceRatio));

  std::vector<ClassifiedRun> out;
  out.reserve(runs.size());
  std::size_t m = 0;
  std::size_t s = 0;
  for (const KeyRun& run : runs) {
    if (run.mark) {
      const int owner = markOwner[m];
      out.push_back({owner == 0 ? RunClass::Dot : RunClass::Dash, Margin(marks[m], markCentres, owner)});
      ++m;
    } else {
      const int owner = spaceOwner[s];
      constexpr std::array<RunClass, 3> kSpaces = {RunClass::ElementGap, RunClass::LetterGap, RunClass::WordGap};
      out.push_back({kSpaces[static_cast<std::size_t>(owner)], Margin(spaces[s], spaceCentres, owner)});
      ++s;
    }
  }
  return out;
}

void SenderTiming::Learn(std::span<const KeyRun> runs, std::span<const ClassifiedRun> classes) {
  for (std::size_t i = 0; i < runs.size() && i < classes.size(); ++i) {
    double* centre = nullptr;
    switch (classes[i].kind) {
      case RunClass::Dot:
        centre = &marks_[0];
        break;
      case RunClass::Dash:
        centre = &marks_[1];
        break;
      case RunClass::ElementGap:
        centre = &spaces_[0];
        break;
      case RunClass::LetterGap:
        centre = &spaces_[1];
        break;
      case RunClass::WordGap:
        centre = &spaces_[2];
        break;
    }
    // A run near a boundary says little about either centre (and noise makes many).
    if (classes[i].margin < kLeastLearnMargin) continue;
    *centre *= std::pow(std::max(runs[i].seconds, 1e-4) / *centre, kLearnWeight);
  }
  Constrain();
}

void SenderTiming::Constrain() {
  // A detector's threshold lengthens every mark and shortens every space by about the same
  // time, so the dot and the element gap average to one unit whatever the signal's level;
  // the other centres keep the proportions any hand keeps to that unit.
  const double unit = 0.5 * (marks_[0] + spaces_[0]);
  const double bias = std::clamp(0.5 * (marks_[0] - spaces_[0]), -kMostBias * unit, kMostBias * unit);
  marks_[0] = unit + bias;
  spaces_[0] = unit - bias;
  marks_[1] = std::clamp(marks_[1], kDashUnitsLeast * unit + bias, kDashUnitsMost * unit + bias);
  spaces_[1] = std::clamp(spaces_[1], kLetterUnitsLeast * unit - bias, kLetterUnitsMost * unit - bias);
  spaces_[2] = std::clamp(spaces_[2], std::max(kWordUnitsLeast * unit - bias, kLeastSpaceRatio * spaces_[1]),
                          std::max(kWordUnitsMost * unit - bias, kLeastSpaceRatio * spaces_[1]));
}

double SenderTiming::EstimateUnit(std::span<const KeyRun> runs) {
  std::vector<double> lengths;
  for (const KeyRun& run : runs) lengths.push_back(run.seconds);
  if (lengths.empty()) return 0;
  const auto percentile = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() * 3 / 20);
  std::nth_element(lengths.begin(), percentile, lengths.end());
  double unit = *percentile;
  for (int iteration = 0; iteration < 3 && unit > 0; ++iteration) {
    double sum = 0;
    int n = 0;
    for (const KeyRun& run : runs) {
      const double units = run.seconds / unit;
      if (units < 2) {
        sum += run.seconds;
        ++n;
      } else if (units < 5) {
        sum += run.seconds / 3;
        ++n;
      }
    }
    if (n > 0) unit = sum / n;
  }
  return unit;
}

}  // namespace didada

namespace didada {

double SenderTiming::FitCost(std::span<const KeyRun> runs, double unitSeconds) {
  if (runs.empty() || unitSeconds <= 0) return 0;
  constexpr std::array<double, 2> kMarkUnits = {1, kDashUnits};
  constexpr std::array<double, 3> kSpaceUnits = {1, kLetterUnits, kWordUnits};
  double sum = 0;
  for (const KeyRun& run : runs) {
    double best = 1e9;
    const auto consider = [&](double units) {
      const double distance = std::log(std::max(run.seconds, 1e-4) / (units * unitSeconds));
      best = std::min(best, distance * distance);
    };
    if (run.mark) {
      for (const double units : kMarkUnits) consider(units);
    } else {
      for (const double units : kSpaceUnits) consider(units);
    }
    sum += best;
  }
  return sum / static_cast<double>(runs.size());
}

}  // namespace didada
