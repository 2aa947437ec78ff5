#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

#include "paddle/paddle_mode.hpp"

namespace didada {

// The contacts of a paddle (or of a key on the dit contact) as one pass sees them; true = closed.
struct PaddleContacts {
  bool dit = false;
  bool dah = false;
  bool key = false;  // a straight key (or a bug's own contacts): keys directly in every mode
  bool operator==(const PaddleContacts&) const = default;
};

// What the operator set for the paddle. The switchpoint: how far into a sign (in percent of
// its key-down time) a touch of the other contact is remembered; a touch before it is taken as
// the end of the last squeeze and forgotten. Debounce: after a contact changes, its further
// changes are ignored this many passes, so that the first touch keys at once and its bounces
// do not.
struct PaddleSettings {
  PaddleMode mode = kDefaultPaddleMode;
  bool swap = false;  // the dit contact makes dahs and the other way round, for a left hand
  int switchpointPercent = 50;
  std::int64_t debouncePasses = 0;
  bool operator==(const PaddleSettings&) const = default;
};

// A keyer for a paddle, counted in station-loop passes like the text keyer: a dit is one unit
// down, a dah three units (times the weight), each followed by one unit up. It remembers the
// other contact touched during a sign (after the switchpoint) and sends its sign next. Pure: the
// caller hands it the contacts and the unit length at every pass and writes the key line it
// returns.
//
// Threads: Set by the GUI thread (the settings are exchanged as atomics); OnPass, PassesToNextEdge
// and Busy by the worker thread only.
class PaddleKeyer {
 public:
  static constexpr std::int64_t kNoEdge = std::numeric_limits<std::int64_t>::max();

  // GUI thread: takes effect at the next pass.
  void Set(const PaddleSettings& settings);
  PaddleSettings Settings() const;

  // Worker thread, every pass. unitPasses: passes per unit (below 1 counts as 1); dashPermille:
  // a dah unit's length in thousandths of a unit (1000: a dah of three dits). Returns the key
  // line when it changes on this pass, nullopt otherwise.
  std::optional<bool> OnPass(PaddleContacts contacts, std::int64_t unitPasses, std::int64_t dashPermille = 1000);

  // Worker thread, after OnPass: passes until the key line may change without the contacts
  // changing (1: the next pass); kNoEdge when only a contact can change it.
  std::int64_t PassesToNextEdge() const;

  // Worker thread: a sign is being keyed or a contact is closed.
  bool Busy() const { return phase_ != Phase::Idle || dit_.closed || dah_.closed || key_.closed || keyDown_; }
  bool KeyDown() const { return keyDown_; }

 private:
  enum class Phase { Idle, Mark, Space };
  enum class Element { None, Dit, Dah };

  struct Contact {
    bool closed = false;
    std::int64_t lockedPasses = 0;  // debounce: changes ignored while above 0
    std::uint64_t closedAt = 0;     // the pass it last closed
    // Debounced: returns true when the contact changed on this pass.
    bool Follow(bool raw, std::int64_t debounce, std::uint64_t pass);
  };

  Element Choose(const PaddleSettings& settings);
  void StartElement(Element element, std::int64_t unitPasses, std::int64_t dashPermille);
  bool Pressed(Element element) const { return element == Element::Dit ? dit_.closed : dah_.closed; }

  std::atomic<int> mode_{static_cast<int>(kDefaultPaddleMode)};
  std::atomic<bool> swap_{false};
  std::atomic<int> switchpoint_{50};
  std::atomic<std::int64_t> debounce_{0};

  // Worker only.
  Contact dit_;
  Contact dah_;
  Contact key_;
  Phase phase_ = Phase::Idle;
  Element current_ = Element::None;
  std::int64_t left_ = 0;         // passes still to go in the mark or space
  std::int64_t markPasses_ = 0;   // key-down length of the current element
  std::int64_t elapsed_ = 0;      // passes since the current element began
  std::uint64_t startedAt_ = 0;   // the pass it began
  std::int64_t spacePasses_ = 0;  // the unit of the current element, for its space
  bool ditMemory_ = false;
  bool dahMemory_ = false;
  bool keyDown_ = false;
  std::uint64_t pass_ = 0;
};

}  // namespace didada
