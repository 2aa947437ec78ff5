#pragma once

#include <string>
#include <string_view>

#include "text/language_mode.hpp"

namespace didada {

// The text of the receive line, owned by the GUI thread: the receiver's pieces are appended and
// decoded here in the order the worker reported them, and the operator may edit the field.
class ReceiveLine {
 public:
  const std::string& Text() const { return text_; }

  // The operator edited the field: its whole new content (Windows-1251).
  void SetOperatorText(std::string text);

  // Text() becomes exactly DecodeSigns(Text() + piece, mode). On a line the receiver built it
  // costs O(1) amortised: only the sign that the piece closes can match, and it is looked up
  // alone. After an operator edit (or a piece the receiver never sends) the structure is
  // unknown, and the whole line is decoded literally until TakeText.
  void AppendPiece(std::string_view piece, LanguageMode mode);

  // Word gap: returns the whole text and clears the line.
  std::string TakeText();

 private:
  void CloseSign(LanguageMode mode);

  std::string text_;
  // True while the text may hold anything the operator typed.
  bool literal_ = false;
};

// Appends one whole sign as the receiver reports it: its elements ("#" dot, "$" dash) parted by
// element gaps (empty pieces) and closed by a letter gap ("__"). For tests and benchmarks that
// build a receive line without a receiver.
void AppendSign(ReceiveLine& line, std::string_view elements, LanguageMode mode);

}  // namespace didada
