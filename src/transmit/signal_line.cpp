/*
 * Mirrors KeyQueue from sends and progress. Patterns wait in waiting_ until the progress reports
 * their id as appended, then TextFor moves them to appended_, where units taken minus
 * appendedBase_ is the offset of the first unit still to key.
 */
#include "transmit/signal_line.hpp"

#include <algorithm>
#include <utility>

namespace didada {

void SignalLineModel::OnSend(const SendResult& sent, std::string pattern) {
  if (sent.replacedPending && !waiting_.empty() && waiting_.back().id + 1 == sent.id) waiting_.pop_back();
  waiting_.push_back(Waiting{sent.id, std::move(pattern)});
}

void SignalLineModel::OnDropped(std::uint64_t id) {
  if (id == 0) return;
  std::erase_if(waiting_, [id](const Waiting& send) { return send.id == id; });
}

std::size_t SignalLineModel::UnitsLeft(const KeyerProgress& progress) const {
  std::size_t left = 0;
  std::size_t appended = appended_.size();
  // Sends appended since the last TextFor still sit in waiting_, so they are counted as appended
  // without being moved.
  for (const Waiting& send : waiting_) (send.id <= progress.lastAppendedSend ? appended : left) += send.pattern.size();
  // The max keeps the unsigned subtraction from wrapping.
  const std::uint64_t taken = std::max(progress.unitsTaken, appendedBase_) - appendedBase_;
  return left + appended - static_cast<std::size_t>(std::min<std::uint64_t>(taken, appended));
}

std::optional<std::string> SignalLineModel::TextFor(const KeyerProgress& progress, std::size_t maxUnits) {
  while (!waiting_.empty() && waiting_.front().id <= progress.lastAppendedSend) {
    appended_ += waiting_.front().pattern;
    waiting_.pop_front();
  }
  if (!progress.anyUnitKeyed) return std::nullopt;

  const std::uint64_t taken = std::max(progress.unitsTaken, appendedBase_) - appendedBase_;
  const std::size_t offset = static_cast<std::size_t>(std::min<std::uint64_t>(taken, appended_.size()));
  std::string text = appended_.substr(offset, maxUnits);
  // Cut the shown front once it outweighs the rest, so a long transmission stays linear.
  if (offset > 0 && offset >= appended_.size() - offset) {
    // Erasing and raising the base together keeps offsets valid: with 10 units and offset 5, 5 go
    // and the base rises by 5.
    appended_.erase(0, offset);
    appendedBase_ += offset;
  }
  return text;
}

}  // namespace didada
