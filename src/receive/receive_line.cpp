#include "receive/receive_line.hpp"

#include <cstddef>
#include <utility>

#include "receive/sign_table.hpp"

namespace didada {

namespace {

constexpr std::string_view kLetterGap = "__";
constexpr std::size_t kMaxElements = 8;

constexpr bool IsElement(char c) { return c == '#' || c == '$'; }

}  // namespace

// Why the incremental rule is exact on a line built from the pieces "#", "$", "" and "__": every
// sign stands between underscores of its own (two signs are parted by at least "__"), the text
// holds no complete known sign after each piece, and no replacement holds "#" or "$". So "#",
// "$" and "" create no match, and "__" can only complete the trailing run of elements — and only
// when a "_" stands before it (the first text after start may open with an unframed "#").
void ReceiveLine::AppendPiece(std::string_view piece, LanguageMode mode) {
  if (!literal_) {
    if (piece.empty()) return;
    if (piece == "#" || piece == "$") {
      text_.append(piece);
      return;
    }
    if (piece == kLetterGap) {
      CloseSign(mode);
      return;
    }
    literal_ = true;
  }
  std::string extended = std::move(text_);
  extended.append(piece);
  text_ = DecodeSigns(extended, mode);
}

void ReceiveLine::CloseSign(LanguageMode mode) {
  const std::size_t size = text_.size();
  std::size_t elements = 0;
  while (elements < size && elements <= kMaxElements && IsElement(text_[size - 1 - elements])) ++elements;
  if (elements >= 1 && elements <= kMaxElements && elements < size && text_[size - 1 - elements] == '_') {
    if (const auto replacement = FindSign(std::string_view(text_).substr(size - elements), mode)) {
      // "_<sign>" and the first "_" of the piece become the replacement; the second "_" opens
      // the next sign.
      text_.resize(size - elements - 1);
      text_.append(*replacement);
      text_.push_back('_');
      return;
    }
  }
  text_.append(kLetterGap);
}

void ReceiveLine::SetOperatorText(std::string text) {
  // An edit that leaves the text as it was keeps the structure the receiver built.
  if (text == text_) return;
  text_ = std::move(text);
  literal_ = true;
}

std::string ReceiveLine::TakeText() {
  std::string text = std::move(text_);
  text_.clear();
  literal_ = false;
  return text;
}

void AppendSign(ReceiveLine& line, std::string_view elements, LanguageMode mode) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) line.AppendPiece("", mode);
    line.AppendPiece(elements.substr(i, 1), mode);
  }
  line.AppendPiece("__", mode);
}

}  // namespace didada
