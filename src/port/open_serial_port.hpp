#pragma once

#include <string_view>

#include "port/open_port.hpp"
#include "port/serial_system.hpp"

namespace didada {

// `value`: the --port text after "serial:", e.g. "/dev/ttyUSB0,key=dtr,ptt=rts,in=cts". A bad
// option or a device that cannot be opened gives a Port without access and a PortError of
// kind SerialDevice, naming the device (or the whole value when no device can be told).
PortOpenResult OpenSerialPort(std::string_view value);
// The same with the system calls going through `system`, which must outlive the port.
PortOpenResult OpenSerialPort(std::string_view value, SerialSystem& system);

}  // namespace didada
