#include "transmit/signal_line.hpp"

#include <algorithm>
#include <utility>

namespace didada {

void SignalLineModel::OnSend(const SendResult& sent, std::string pattern) {
  if (sent.replacedPending && !waiting_.empty() && waiting_.back().id + 1 == sent.id) waiting_.pop_back();
  waiting_.push_back(Waiting{sent.id, std::move(pattern)});
  lastSendId_ = sent.id;
}

void SignalLineModel::OnStop(std::uint64_t stop) {
  requestedStop_ = stop;
  stopBarriers_.emplace_back(stop, lastSendId_);
}

void SignalLineModel::CatchUp(const KeyerProgress& progress) {
  if (progress.stops > appliedStop_) ApplyStop(progress);
  while (!waiting_.empty() && waiting_.front().id <= progress.lastAppendedSend) {
    appended_ += waiting_.front().pattern;
    waiting_.pop_front();
  }
}

void SignalLineModel::ApplyStop(const KeyerProgress& progress) {
  appliedStop_ = progress.stops;
  std::uint64_t barrier = 0;
  while (!stopBarriers_.empty() && stopBarriers_.front().first <= progress.stops) {
    barrier = stopBarriers_.front().second;
    stopBarriers_.pop_front();
  }
  while (!waiting_.empty() && waiting_.front().id <= barrier) waiting_.pop_front();
  appended_.clear();
  appendedBase_ = progress.unitsAtStop;
}

bool SignalLineModel::Busy(const KeyerProgress& progress) {
  CatchUp(progress);
  if (progress.stops < requestedStop_) return true;
  if (!waiting_.empty()) return true;
  return appendedBase_ + appended_.size() > progress.unitsTaken;
}

std::optional<std::string> SignalLineModel::TextFor(const KeyerProgress& progress, std::size_t maxUnits) {
  CatchUp(progress);
  if (!progress.anyUnitKeyed) return std::nullopt;
  if (progress.stops < requestedStop_) return std::string();

  const std::uint64_t taken = std::max(progress.unitsTaken, appendedBase_) - appendedBase_;
  const std::size_t offset = static_cast<std::size_t>(std::min<std::uint64_t>(taken, appended_.size()));
  std::string text = appended_.substr(offset, maxUnits);
  // Cut the shown front once it outweighs the rest, so a long transmission stays linear.
  if (offset > 0 && offset >= appended_.size() - offset) {
    appended_.erase(0, offset);
    appendedBase_ += offset;
  }
  return text;
}

}  // namespace didada
