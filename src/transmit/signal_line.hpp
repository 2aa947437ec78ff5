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
  // The text the signal line must show for this progress: nullopt while no unit has been keyed
  // yet (the line keeps "Выходной сигнал"), otherwise exactly KeyQueue at that unit tick.
  // Progress passed here never goes back: the units before the last one shown are forgotten.
  std::optional<std::string> TextFor(const KeyerProgress& progress);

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
