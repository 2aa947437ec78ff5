#pragma once

namespace didada {

// What a parallel port's status lines carry besides the received signal (pin 11, BUSY) and the
// frequency counter (pin 10, ACK). A paddle's contacts close to ground (pins 18..25): the dit
// contact on pin 12 (PAPER-OUT), the dah contact on pin 13 (SELECT); a straight key on pin 12.
// The port's pull-ups make an open contact read high.
enum class PpdevKeyInput { None, Paddle, HandKey };

}  // namespace didada
