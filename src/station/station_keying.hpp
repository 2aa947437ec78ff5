#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "loop/event_queue.hpp"
#include "loop/wake_flag.hpp"
#include "paddle/paddle_keyer.hpp"
#include "port/port.hpp"
#include "transmit/keyer.hpp"

namespace didada {

// What the paddle sent, as the keying went: its elements, the gaps that end a letter and a word,
// and the pause that ends the whole text.
enum class HandSign : std::uint8_t { Dot, Dash, LetterGap, WordGap, End };

// The station's key line on the worker: the text keyer and the paddle keyer share it. The
// paddle goes first: touching it while a text is being keyed asks the GUI thread to stop the
// text (as Stop) and keys the paddle from that pass on; the text keyer rests while the paddle
// is busy. The paddle's signs are reported as HandSigns (dots and dashes, letter and word gaps
// told apart by their length in units), so that the GUI decodes and journals a hand-sent text
// as a typed one.
//
// Threads: OnLevels, OnPass, PassesToNextEdge and the steps on the worker (the station loop's KeyerT);
// SetKeyboardContacts and TakeBreakIn on the GUI thread. Nothing here locks or allocates on
// the worker except the event queue's rare new chunk.
class StationKeying {
 public:
  StationKeying(Keyer& text, PaddleKeyer& paddle, EventQueue<HandSign>& signs, WakeFlag& wake)
      : text_(text), paddle_(paddle), signs_(signs), wake_(wake) {}

  // Worker: the port's input lines, with the paddle's contacts.
  void OnLevels(const LineLevels& levels) { portContacts_ = ContactBits(levels); }

  // GUI thread: a paddle on the keyboard (left and right Ctrl), as kDitContactBit/kDahContactBit.
  void SetKeyboardContacts(std::uint8_t contacts) {
    keyboardContacts_.store(contacts, std::memory_order_relaxed);
    if (workerWake_) workerWake_();
  }

  // The station loop's steps (see StationLoop): while the paddle is quiet (no contact closed,
  // nothing of a hand-sent text still being timed) they are the text keyer's; otherwise every
  // pass is run on its own.
  std::optional<bool> OnPasses(std::int64_t passes, std::int64_t dotEstimate) {
    text_.OnIdlePasses(passes - 1, dotEstimate);
    return OnPass(dotEstimate);
  }
  void OnIdlePasses(std::int64_t passes, std::int64_t dotEstimate) { text_.OnIdlePasses(passes, dotEstimate); }
  std::int64_t PassesToNextTick(std::int64_t dotEstimate) const {
    return Quiet() ? text_.PassesToNextTick(dotEstimate) : 1;
  }
  bool IsBusy() const { return !Quiet() || text_.IsBusy(); }
  bool HasQueued() const { return !Quiet() || text_.HasQueued(); }
  // GUI thread, before the worker starts.
  void SetWorkerWake(std::function<void()> wake) {
    text_.SetWorkerWake(wake);
    workerWake_ = std::move(wake);
  }

  // GUI thread: true once after the paddle broke into a text; the caller then stops the text.
  bool TakeBreakIn() { return breakIn_.exchange(false, std::memory_order_acq_rel); }

  // Worker, every pass: the key line to write, nullopt for none.
  std::optional<bool> OnPass(std::int64_t dotEstimate);

  std::int64_t PassesToNextEdge(std::int64_t dotEstimate) const {
    if (paddle_.Busy()) return std::min(paddle_.PassesToNextEdge(), PassesToNextSign());
    if (spaceCounting_) return std::min(text_.PassesToNextEdge(dotEstimate), PassesToNextSign());
    return text_.PassesToNextEdge(dotEstimate);
  }

 private:
  bool Quiet() const {
    return !paddle_.Busy() && !paddleOwnsLine_ && !spaceCounting_ && markPasses_ == 0 && portContacts_ == 0 &&
           keyboardContacts_.load(std::memory_order_relaxed) == 0;
  }
  // Passes until the next letter or word gap of the paddle's text is due.
  std::int64_t PassesToNextSign() const;
  std::int64_t Unit() const;
  void FollowPaddleLine(bool down, std::int64_t unit);

  Keyer& text_;
  PaddleKeyer& paddle_;
  EventQueue<HandSign>& signs_;
  WakeFlag& wake_;
  std::atomic<std::uint8_t> keyboardContacts_{0};
  std::atomic<bool> breakIn_{false};
  std::function<void()> workerWake_;  // GUI thread only

  // Worker only.
  std::uint8_t portContacts_ = 0;
  bool lineDown_ = false;
  bool paddleOwnsLine_ = false;
  std::int64_t markPasses_ = 0;   // the paddle's key-down so far
  std::int64_t spacePasses_ = 0;  // the paddle's silence since its last sign
  bool spaceCounting_ = false;    // a hand-sent text waits for its letter and word gaps
  bool letterClosed_ = false;
  bool wordClosed_ = false;
  std::int64_t unit_ = 1;  // the unit of the paddle's last sign, for PassesToNextSign
};

}  // namespace didada
