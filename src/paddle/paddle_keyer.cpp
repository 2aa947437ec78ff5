/*
 * Turns paddle contacts into a timed key line, one OnPass call per pass. Each pass debounces the
 * contacts, advances the current mark or space, and on reaching rest asks Choose for the next
 * element, whose lengths StartElement then fixes. An element runs from Mark through Space to Idle,
 * and current_ keeps its name until the next choice, because that choice depends on what was just
 * sent. Settings cross from the other thread as atomics; the remaining state belongs to the thread
 * that calls OnPass.
 */
#include "paddle/paddle_keyer.hpp"

#include <algorithm>

namespace didada {

void PaddleKeyer::Set(const PaddleSettings& settings) {
  // The four values are stored one by one, so a pass may see some new and some old. Each is valid
  // alone, which is why the limits are applied here: a switchpoint of 137 is stored as 100.
  mode_.store(static_cast<int>(settings.mode), std::memory_order_relaxed);
  swap_.store(settings.swap, std::memory_order_relaxed);
  switchpoint_.store(std::clamp(settings.switchpointPercent, 0, 100), std::memory_order_relaxed);
  debounce_.store(std::max<std::int64_t>(0, settings.debouncePasses), std::memory_order_relaxed);
}

PaddleSettings PaddleKeyer::Settings() const {
  return PaddleSettings{static_cast<PaddleMode>(mode_.load(std::memory_order_relaxed)),
                        swap_.load(std::memory_order_relaxed), switchpoint_.load(std::memory_order_relaxed),
                        debounce_.load(std::memory_order_relaxed)};
}

// A change counts at once and then locks the contact. With debounce 3, a contact closing on pass
// 10 is ignored on passes 11 to 13 and looked at again on 14; if it is open by then, the release
// counts there.
bool PaddleKeyer::Contact::Follow(bool raw, std::int64_t debounce, std::uint64_t pass) {
  if (lockedPasses > 0) {
    --lockedPasses;
    return false;
  }
  if (raw == closed) return false;
  closed = raw;
  lockedPasses = debounce;
  if (raw) closedAt = pass;
  return true;
}

std::optional<bool> PaddleKeyer::OnPass(PaddleContacts contacts, std::int64_t unitPasses, std::int64_t dashPermille) {
  const PaddleSettings settings = Settings();
  // Advanced before the contacts are followed, so closedAt and startedAt_ use the same numbering.
  ++pass_;
  // Swapped before debouncing, so everything below deals with the meaning of a contact, not its
  // side. The straight key is not affected.
  if (settings.swap) std::swap(contacts.dit, contacts.dah);
  dit_.Follow(contacts.dit, settings.debouncePasses, pass_);
  dah_.Follow(contacts.dah, settings.debouncePasses, pass_);
  key_.Follow(contacts.key, settings.debouncePasses, pass_);
  const std::int64_t unit = std::max<std::int64_t>(1, unitPasses);

  bool down = keyDown_;
  if (settings.mode == PaddleMode::Straight) {
    // Changing to this mode drops an element in progress, and a later return to a paddle mode
    // starts from rest.
    phase_ = Phase::Idle;
    current_ = Element::None;
    down = dit_.closed || dah_.closed;
  } else {
    if (phase_ == Phase::Mark || phase_ == Phase::Space) {
      // Runs on through the space, while the switchpoint is a share of the mark alone. With a mark
      // of 30 passes and 50 percent, touches count from elapsed 15 on, and throughout the space.
      ++elapsed_;
      // The other contact, touched after the switchpoint, is remembered for the next sign;
      // Ultimatic remembers only a contact closed during this element, not one held from before.
      if (elapsed_ * 100 >= settings.switchpointPercent * markPasses_) {
        const auto touched = [&](const Contact& contact) {
          return contact.closed && (settings.mode != PaddleMode::Ultimatic || contact.closedAt >= startedAt_);
        };
        if (current_ == Element::Dit && touched(dah_)) dahMemory_ = true;
        if (current_ == Element::Dah && touched(dit_)) ditMemory_ = true;
      }
      // With a unit of 10, a dit started on pass 100 goes up on pass 110, and its space ends on
      // pass 120.
      if (--left_ <= 0) {
        if (phase_ == Phase::Mark) {
          phase_ = Phase::Space;
          left_ = spacePasses_;
        } else {
          phase_ = Phase::Idle;
        }
      }
    }
    // Deliberately not an else: the pass that ends a space also starts the next element, so no
    // extra pass slips in between.
    if (phase_ == Phase::Idle) {
      const Element next = Choose(settings);
      if (next == Element::None) {
        current_ = Element::None;
        ditMemory_ = dahMemory_ = false;
      } else {
        StartElement(next, unit, dashPermille);
      }
    }
    down = phase_ == Phase::Mark;
    // A bug's dah contact is the key itself.
    if (settings.mode == PaddleMode::Bug && dah_.closed) down = true;
  }
  // Applied last, so the key holds the line down in every mode while a paddle element keeps its
  // timing underneath.
  if (key_.closed) down = true;
  if (down == keyDown_) return std::nullopt;
  keyDown_ = down;
  return down;
}

PaddleKeyer::Element PaddleKeyer::Choose(const PaddleSettings& settings) {
  const bool dit = dit_.closed;
  const bool dah = dah_.closed;
  const Element last = current_;
  // From rest there is no last element, so there is no other one either, and the choice depends on
  // the contacts alone.
  const Element other = last == Element::Dit ? Element::Dah : last == Element::Dah ? Element::Dit : Element::None;
  const bool otherRemembered = (other == Element::Dit && ditMemory_) || (other == Element::Dah && dahMemory_);
  switch (settings.mode) {
    case PaddleMode::Bug:
      return dit ? Element::Dit : Element::None;
    case PaddleMode::Ultimatic:
      // The contact closed last wins while both are held, a dah if both closed on one pass.
      if (dit && dah) return dit_.closedAt > dah_.closedAt ? Element::Dit : Element::Dah;
      // A remembered dah is slipped in once among held dits; StartElement clears the memory, so
      // dits resume after it.
      if (dit) return last == Element::Dit && dahMemory_ ? Element::Dah : Element::Dit;
      if (dah) return last == Element::Dah && ditMemory_ ? Element::Dit : Element::Dah;
      return otherRemembered ? other : Element::None;
    case PaddleMode::IambicA:
      // Both released: the sign ends with the element just keyed.
      if (!dit && !dah) return Element::None;
      [[fallthrough]];
    // Unlike IambicA, a remembered contact still adds one opposite element here after both are
    // released. OnPass handles Straight itself and never asks for a choice in that mode.
    case PaddleMode::IambicB:
    case PaddleMode::Straight:
      // The opposite element comes before a repeat, which makes a squeeze alternate: after a dit
      // with both held comes a dah, then a dit.
      if (other != Element::None && (otherRemembered || Pressed(other))) return other;
      if (last != Element::None && Pressed(last)) return last;
      // From rest: the contact touched first goes first, a dit when both came on one pass.
      if (dit && dah) return dit_.closedAt <= dah_.closedAt ? Element::Dit : Element::Dah;
      if (dit) return Element::Dit;
      if (dah) return Element::Dah;
      return Element::None;
  }
  return Element::None;
}

void PaddleKeyer::StartElement(Element element, std::int64_t unitPasses, std::int64_t dashPermille) {
  current_ = element;
  phase_ = Phase::Mark;
  elapsed_ = 0;
  startedAt_ = pass_;
  // Adding 500 rounds to the nearest pass: with a unit of 7 and dashPermille 1100, (23100 + 500) /
  // 1000 gives 23.
  markPasses_ =
      element == Element::Dit
          ? unitPasses
          : std::max<std::int64_t>(1, (3 * unitPasses * std::max<std::int64_t>(1, dashPermille) + 500) / 1000);
  left_ = markPasses_;
  // The unit is kept with the element, so a speed change during it takes effect from the next one.
  spacePasses_ = unitPasses;
  ditMemory_ = dahMemory_ = false;
}

std::int64_t PaddleKeyer::PassesToNextEdge() const {
  // A bound, not a promise: when a space runs out the line may stay up if nothing is chosen.
  if (phase_ == Phase::Mark || phase_ == Phase::Space) return std::max<std::int64_t>(1, left_);
  return kNoEdge;
}

}  // namespace didada
