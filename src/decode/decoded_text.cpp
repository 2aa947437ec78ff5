/*
 * Signs gather in text_, where a word end is only remembered until the next sign arrives; a text
 * end then closes the frame and queues the line in closed_ until TakeClosed empties it.
 */
#include "decode/decoded_text.hpp"

#include <utility>

#include "receive/sign_table.hpp"
#include "transmit/language_switch.hpp"

namespace didada {

void DecodedText::OnSign(std::string_view elements, double margin) {
  // The first sign opens the frame; after a word end "__" goes in first, so A, word end, B give
  // "_A__B".
  text_.append(text_.empty() ? "_" : (wordEnded_ ? "__" : ""));
  wordEnded_ = false;
  const auto replacement = FindSign(elements, mode_);
  const bool clean = margin >= kCleanMargin;
  if (!replacement || (replacement->starts_with('_') && !clean)) {
    text_.push_back(kUnknownSign);
    return;
  }
  std::string_view sign = *replacement;
  // A procedural signal brings its own frame; it shares an underscore with a frame before it.
  if (sign.starts_with('_') && text_.ends_with('_')) sign.remove_prefix(1);
  text_.append(sign);
  if (clean && HasRussianSwitchLetter(sign)) switchSeen_ = true;
}

void DecodedText::OnTextEnd() {
  wordEnded_ = false;
  if (text_.empty()) return;
  if (!text_.ends_with('_')) text_.push_back('_');
  closed_.append(text_);
  closed_.push_back('\n');
  text_.clear();
  // Held back until here so that a switch letter leaves the rest of its own text in the old
  // alphabet.
  if (switchSeen_ && !fixedMode_) mode_ = LanguageMode::Russian;
  switchSeen_ = false;
}

std::string DecodedText::TakeClosed() { return std::exchange(closed_, {}); }

}  // namespace didada
