#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "decode/lookback_decoder.hpp"
#include "text/language_mode.hpp"

namespace didada {

// Builds received texts from a decoder's signs, in the receive line's form: framed by "_",
// words parted by "__", each text closed at the decoder's text end. Noise cannot spoil what
// follows: a sign no table knows is one placeholder character, a procedural signal is taken
// only from a clean sign that stands as a word of its own (a garble, or one glued to letters,
// gives the placeholder), and the switch to the Russian alphabet comes only from a clean Ч,
// Ш, Э, Ю or Я, from the next text on. A fixed alphabet
// (the operator's choice) never switches. Windows-1251; used from one thread.
class DecodedText final : public DecodeSink {
 public:
  // Margins (see ClassifiedRun) below this leave a sign in doubt.
  static constexpr double kCleanMargin = 0.35;
  static constexpr char kUnknownSign = '*';

  DecodedText(LanguageMode mode, bool fixedMode) : mode_(mode), fixedMode_(fixedMode) {}

  void OnSign(std::string_view elements, double margin) override;
  void OnWordEnd() override {
    wordEnded_ = true;
    phraseOpen_ = false;
  }
  void OnTextEnd() override;

  // The text being received, not yet closed.
  const std::string& Current() const { return text_; }
  // The texts closed since the last call, oldest first, each ended by '\n'.
  std::string TakeClosed();
  LanguageMode Mode() const { return mode_; }
  // The operator chose the alphabet: the next signs are read in it.
  void SetMode(LanguageMode mode) { mode_ = mode; }

 private:
  LanguageMode mode_;
  bool fixedMode_;
  std::string text_;
  std::string closed_;
  bool wordEnded_ = false;
  bool switchSeen_ = false;
  // The last sign was a procedural signal, written from phraseAt_ on, and no word end came
  // after it yet.
  bool phraseOpen_ = false;
  std::size_t phraseAt_ = 0;
};

}  // namespace didada
