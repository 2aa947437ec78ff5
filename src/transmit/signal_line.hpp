#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "transmit/keyer.hpp"

namespace didada {

// GUI thread. Rebuilds the signal line's text (= KeyQueue) from the sends the GUI made and the
// keyer's progress, so the worker never copies the queue for display: KeyQueue is always the
// patterns appended so far, in send order, without the units already taken.
class SignalLineModel {
 public:
  // Right after Keyer::Send, with the same pattern.
  void OnSend(const SendResult& sent, std::string pattern);
  // Right after Keyer::Stop, with the id it returned: that send is never appended.
  void OnDropped(std::uint64_t id);
  // Units still to key for this progress: the sends not yet appended and what is left of
  // KeyQueue. 0: the keyer has played everything sent so far.
  std::size_t UnitsLeft(const KeyerProgress& progress) const;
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

  std::deque<Waiting> waiting_;  // sends not yet seen in KeyQueue, oldest first
  std::string appended_;         // the appended units from unit number appendedBase_ on
  std::uint64_t appendedBase_ = 0;
};

}  // namespace didada
