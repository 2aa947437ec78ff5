/*
 * A key write changes bit 7 of the shadow byte and reaches no device.
 */
#include "port/no_access_port.hpp"

namespace didada {

void NoAccessPort::SetKeyingLine(bool keyDown) { shadow_ = WithKeyingBit(shadow_, keyDown); }

}  // namespace didada
