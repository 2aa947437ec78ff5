#include "decode/decoded_text.hpp"

#include <utility>

#include "receive/sign_table.hpp"
#include "transmit/language_switch.hpp"

namespace didada {

void DecodedText::OnSign(std::string_view elements, double margin) {
  const bool wordStart = text_.empty() || wordEnded_;
  if (phraseOpen_ && !wordStart) {
    // Letters glued to a procedural signal: it was a lost letter gap (.-... for А С inside a
    // word), not the signal.
    text_.resize(phraseAt_);
    text_.push_back(kUnknownSign);
  }
  phraseOpen_ = false;
  text_.append(text_.empty() ? "_" : (wordEnded_ ? "__" : ""));
  wordEnded_ = false;
  const auto replacement = FindSign(elements, mode_);
  const bool clean = margin >= kCleanMargin;
  const bool phrase = replacement && replacement->starts_with('_');
  if (!replacement || (phrase && (!clean || !wordStart))) {
    text_.push_back(kUnknownSign);
    return;
  }
  std::string_view sign = *replacement;
  if (phrase) {
    phraseAt_ = text_.size();
    phraseOpen_ = true;
    // A procedural signal brings its own frame; it shares an underscore with a frame before it.
    if (text_.ends_with('_')) sign.remove_prefix(1);
    text_.append(sign);
    return;
  }
  text_.append(sign);
  // A phrase's own Russian words are no sign of the sender's alphabet.
  if (clean && HasRussianSwitchLetter(sign)) switchSeen_ = true;
}

void DecodedText::OnTextEnd() {
  wordEnded_ = false;
  phraseOpen_ = false;
  if (text_.empty()) return;
  if (!text_.ends_with('_')) text_.push_back('_');
  closed_.append(text_);
  closed_.push_back('\n');
  text_.clear();
  if (switchSeen_ && !fixedMode_) mode_ = LanguageMode::Russian;
  switchSeen_ = false;
}

std::string DecodedText::TakeClosed() { return std::exchange(closed_, {}); }

}  // namespace didada
