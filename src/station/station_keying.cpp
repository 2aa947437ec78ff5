/*
 * Puts the text keyer and the paddle on one key line, pass by pass, with the paddle taking
 * precedence. While the paddle owns the line, the text keyer is not advanced. The paddle's marks
 * and silences are also counted in passes and queued as hand signs, which the GUI thread collects
 * after a wake.
 */
#include "station/station_keying.hpp"

namespace didada {
namespace {

// A mark shorter than two units is a dot; a silence of two units ends a letter, of five a word:
// halfway between the standard lengths (1 and 3, 3 and 7), as hands are not exact. A silence of
// 30 units (two seconds at 18 WPM) ends the text, which is then journaled.
constexpr std::int64_t kDashFromUnits = 2;
constexpr std::int64_t kLetterGapUnits = 2;
constexpr std::int64_t kWordGapUnits = 5;
constexpr std::int64_t kEndUnits = 30;

}  // namespace

std::int64_t StationKeying::Unit() const {
  const std::optional<std::int64_t> unit = text_.UnitLoops();
  return std::max<std::int64_t>(1, unit.value_or(1));
}

std::optional<bool> StationKeying::OnPass(std::int64_t dotEstimate) {
  const auto bits = static_cast<std::uint8_t>(portContacts_ | keyboardContacts_.load(std::memory_order_relaxed));
  const PaddleContacts contacts{(bits & kDitContactBit) != 0, (bits & kDahContactBit) != 0, (bits & kHandKeyBit) != 0};
  const bool wasBusy = paddle_.Busy();
  const std::int64_t unit = Unit();
  const std::optional<bool> paddleLine = paddle_.OnPass(contacts, unit, text_.DashPermille());
  if (paddle_.Busy() && !wasBusy) {
    if (text_.HasWork()) {
      // Stored before the wake is raised, so the woken thread finds the break-in.
      breakIn_.store(true, std::memory_order_release);
      wake_.Request();
    }
    paddleOwnsLine_ = true;
  }
  if (paddleOwnsLine_) {
    FollowPaddleLine(paddle_.KeyDown(), unit);
    if (!paddle_.Busy()) paddleOwnsLine_ = false;
    const bool down = paddle_.KeyDown();
    // The second test catches a takeover in mid-mark: the text left the line down, the paddle has
    // it up, and that change must still be reported.
    if (paddleLine || down != lineDown_) {
      lineDown_ = down;
      return down;
    }
    return std::nullopt;
  }
  FollowPaddleLine(false, unit);
  const std::optional<bool> textLine = text_.OnPass(dotEstimate);
  if (textLine) lineDown_ = *textLine;
  return textLine;
}

void StationKeying::FollowPaddleLine(bool down, std::int64_t unit) {
  if (down) {
    // Kept for the whole mark and the silence after it, so a speed change cannot shift the
    // thresholds midway. With a unit of 10 passes, 19 down make a dot and 20 a dash.
    if (markPasses_ == 0) unit_ = unit;
    ++markPasses_;
    spacePasses_ = 0;
    return;
  }
  if (markPasses_ > 0) {
    signs_.Push(markPasses_ < kDashFromUnits * unit_ ? HandSign::Dot : HandSign::Dash);
    markPasses_ = 0;
    spaceCounting_ = true;
    letterClosed_ = wordClosed_ = false;
    spacePasses_ = 0;
  }
  if (!spaceCounting_) return;
  ++spacePasses_;
  if (!letterClosed_ && spacePasses_ >= kLetterGapUnits * unit_) {
    signs_.Push(HandSign::LetterGap);
    letterClosed_ = true;
  }
  if (!wordClosed_ && spacePasses_ >= kWordGapUnits * unit_) {
    signs_.Push(HandSign::WordGap);
    wordClosed_ = true;
  }
  if (spacePasses_ >= kEndUnits * unit_) {
    signs_.Push(HandSign::End);
    spaceCounting_ = false;
    // Letter and word gaps raise no wake here; they wait in the queue.
    wake_.Request();
  }
}

std::int64_t StationKeying::PassesToNextSign() const {
  if (!spaceCounting_) return PaddleKeyer::kNoEdge;
  const std::int64_t due = !letterClosed_ ? kLetterGapUnits * unit_
                           : !wordClosed_ ? kWordGapUnits * unit_
                                          : kEndUnits * unit_;
  // With a unit of 10 and 12 silent passes counted, the letter gap is 8 passes away.
  return std::max<std::int64_t>(1, due - spacePasses_);
}

}  // namespace didada
