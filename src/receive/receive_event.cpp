/*
 * Maps a receive event to its text through a switch without a default, so a new enumerator can
 * draw a compiler warning.
 */
#include "receive/receive_event.hpp"

namespace didada {

std::string_view PieceText(ReceiveEvent event) {
  switch (event) {
    case ReceiveEvent::Dot:
      return "#";
    case ReceiveEvent::Dash:
      return "$";
    case ReceiveEvent::LetterGap:
      return "__";
    case ReceiveEvent::ElementGap:
    case ReceiveEvent::WordGap:
      break;
  }
  return "";
}

}  // namespace didada
