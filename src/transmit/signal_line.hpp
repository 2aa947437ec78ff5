#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "transmit/keyer.hpp"

namespace didada {

// GUI thread. Rebuilds the signal line's text (= KeyQueue) from the sends the GUI made and the
// keyer's progress, so the worker never copies the queue for display: KeyQueue is always the
// patterns appended so far, in send order, without the units already taken.
class SignalLineModel {
 public:
  // Right after Keyer::Send, with the same pattern.
  void OnSend(const SendResult& sent, std::string pattern);
  // Right after Keyer::Stop, with its number: every send made so far is gone, and the line
  // shows nothing of them from now on, also before the worker has emptied KeyQueue.
  void OnStop(std::uint64_t stop);
  // Whether anything is still to be keyed as of this progress: a send not yet taken, or units
  // not yet taken, or a stop not yet carried out.
  bool Busy(const KeyerProgress& progress);
  // The text the signal line must show for this progress: nullopt while no unit has been keyed
  // yet (the line keeps "Выходной сигнал"), otherwise exactly KeyQueue at that unit tick.
  // Progress passed here never goes back: the units before the last one shown are forgotten.
  // At most `maxUnits` units from KeyQueue's start: a line shows no more than its width holds,
  // and copying only those keeps a refresh cheap however long the queue is.
  std::optional<std::string> TextFor(const KeyerProgress& progress, std::size_t maxUnits = std::string::npos);

 private:
  struct Waiting {
    std::uint64_t id;
    std::string pattern;
  };

  // Rebases on the latest stop the progress shows carried out and moves the sends it shows
  // taken into appended_.
  void CatchUp(const KeyerProgress& progress);
  void ApplyStop(const KeyerProgress& progress);

  std::deque<Waiting> waiting_;  // sends not yet seen in KeyQueue, oldest first
  std::uint64_t lastSendId_ = 0;
  std::uint64_t requestedStop_ = 0;
  std::uint64_t appliedStop_ = 0;
  // The last send made before each stop not yet carried out, by stop number.
  std::deque<std::pair<std::uint64_t, std::uint64_t>> stopBarriers_;
  std::string appended_;  // the appended units from unit number appendedBase_ on
  std::uint64_t appendedBase_ = 0;
};

}  // namespace didada
