#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace didada {

// Whether an upper-case Latin word has the shape of an amateur call sign: a prefix of one or
// two letters, a digit and a letter, a letter and a digit, or a digit and one or two letters;
// one or two digits; a suffix of one to four letters (RA3XYZ, R1ABC, 4K6XX, W1AW); with a
// portable prefix or suffix after "/" (EA8/DL1ABC, UA9ABC/P, DL1ABC/QRP, OH2XX/3).
bool IsCallSign(std::string_view word);

// A received word (Windows-1251) as the call sign it is, in Latin: Latin letters as they are,
// Cyrillic ones by their Morse sign («РА3ХЫЗ» → "RA3HYZ"), since a call sign heard in Russian
// mode arrives in Cyrillic letters. Nullopt when it is no call sign either way.
std::optional<std::string> CallSignOf(std::string_view word);

// Follows the received text and offers the call sign most likely to be the other station's:
// each call sign in the last words counts once, "DE <call>" and "<call> DE <my call>" count
// five times more, and the operator's own call never counts. On a tie the latest wins.
// GUI thread only.
class CallSpotter {
 public:
  static constexpr std::size_t kWords = 24;

  // The operator's own call (upper-case Latin).
  void SetMyCall(std::string call) { myCall_ = std::move(call); }
  // A received text (Windows-1251), as the journal gets it.
  void Feed(std::string_view text);
  std::optional<std::string> Best() const;
  void Clear() { words_.clear(); }

 private:
  std::deque<std::string> words_;  // Latin by Morse where they map, else as received
  std::string myCall_;
};

}  // namespace didada
