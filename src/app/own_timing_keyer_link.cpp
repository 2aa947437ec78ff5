#include "app/own_timing_keyer_link.hpp"

#include <cstdio>

#include <QSpinBox>

#include "station/station_core.hpp"
#include "transmit/wpm.hpp"

namespace didada {
namespace {

constexpr int kLookMs = 50;
// A paddle word without a space after it is journaled once the paddle has been quiet this long.
constexpr int kQuietLooks = 2000 / kLookMs;

}  // namespace

OwnTimingKeyerLink::OwnTimingKeyerLink(TextKeyer& keyer, StationCore& core, QSpinBox& speedControl)
    : keyer_(keyer), core_(core), speedControl_(speedControl) {
  connect(&timer_, &QTimer::timeout, this, &OwnTimingKeyerLink::Look);
  timer_.start(kLookMs);
}

void OwnTimingKeyerLink::Look() {
  const TextKeyerReport report = keyer_.TakeReport();
  // The operator took the paddle: the keyer has dropped the rest, so does the station.
  if (report.breakIn) core_.StopSending();
  for (const char c : report.paddleText) {
    if (c == ' ') {
      JournalWord();
    } else {
      word_ += c;
    }
  }
  quietLooks_ = report.paddleText.empty() ? quietLooks_ + 1 : 0;
  if (quietLooks_ >= kQuietLooks) JournalWord();
  // The control tells the core, which sets the keyer's speed in its turn.
  if (report.potWpm) speedControl_.setValue(SpeedIndexForWpm(*report.potWpm));
  if (!report.problem.empty() && !problemShown_) {
    problemShown_ = true;
    std::fprintf(stderr, "didada: %s\n", report.problem.c_str());
  }
}

void OwnTimingKeyerLink::JournalWord() {
  if (word_.empty()) return;
  core_.JournalSentText(word_);
  word_.clear();
}

}  // namespace didada
