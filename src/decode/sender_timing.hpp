#pragma once

#include <array>
#include <span>
#include <vector>

namespace didada {

// One finished run of constant level, seconds.
struct KeyRun {
  double seconds = 0;
  bool mark = false;
};

// The classes a run can be: marks are dots or dashes, spaces part elements, letters or words.
enum class RunClass { Dot, Dash, ElementGap, LetterGap, WordGap };

struct ClassifiedRun {
  RunClass kind = RunClass::Dot;
  // How far the run stands from the boundary it was decided against: 0 on the boundary, 1 at
  // the centre of its class (and more beyond it); the log-distance share of half the space
  // between the two centres.
  double margin = 0;
};

// One sender's timing: the centres of the two mark clusters (dot, dash) and of the three space
// clusters (element, letter, word gap), in seconds. Hand-sent code has its own dash/dot ratio
// and its own gaps, so each centre is tracked by itself, over about ten runs of its class.
class SenderTiming {
 public:
  explicit SenderTiming(double unitSeconds) { Seed(unitSeconds); }

  // Forgets the sender: the centres of a perfect sender at this unit, not yet known.
  void Seed(double unitSeconds);
  // True once a stretch of this sender's code has been classified.
  bool Known() const { return known_; }
  void MarkKnown() { known_ = true; }

  double Dot() const { return marks_[0]; }
  double Dash() const { return marks_[1]; }
  double ElementGap() const { return spaces_[0]; }
  double LetterGap() const { return spaces_[1]; }
  double WordGap() const { return spaces_[2]; }
  // The received unit: the dot and the element gap averaged (a threshold lengthens the one as
  // much as it shortens the other).
  double Unit() const;
  // A space at least this long ends a word.
  double WordBoundary() const;

  // Classifies a stretch of runs as one sender keyed them, with the centres pulled towards
  // the stretch's own clusters first (a look-back: the stretch's dots and dashes show where
  // the boundary lies, whatever the centres said before). `priorWeight` is how many runs the
  // current centres count for. The centres are not changed; Learn does that.
  std::vector<ClassifiedRun> Classify(std::span<const KeyRun> runs, double priorWeight) const;
  // Moves the centre of each run's class towards it.
  void Learn(std::span<const KeyRun> runs, std::span<const ClassifiedRun> classes);

  // The unit a stretch of runs shows by itself, with no prior: the 15th percentile of its
  // lengths refined over the runs of one and three units.
  static double EstimateUnit(std::span<const KeyRun> runs);
  // How badly runs fit whole units (marks 1 or 3, spaces 1, 3 or 7) of `unitSeconds`: the
  // mean squared log-distance to the nearest.
  static double FitCost(std::span<const KeyRun> runs, double unitSeconds);

 private:
  void Constrain();

  std::array<double, 2> marks_{};
  std::array<double, 3> spaces_{};
  bool known_ = false;
};

}  // namespace didada
