/*
 * Parses the text of a serial port value and opens the device it names. Options that do not parse
 * end in a NoAccessPort with an error before any system call is made through `system`.
 */
#include "port/open_serial_port.hpp"

#include <memory>
#include <string>
#include <utility>

#include "port/no_access_port.hpp"
#include "port/serial_options.hpp"
#include "port/serial_port.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kOptionsReason = "неверные параметры порта: "_w;

}  // namespace

PortOpenResult OpenSerialPort(std::string_view value) { return OpenSerialPort(value, RealSerialSystem()); }

PortOpenResult OpenSerialPort(std::string_view value, SerialSystem& system) {
  PortOpenResult result;
  auto parsed = ParseSerialOptions(value);
  if (!parsed) {
    const SerialOptionError& error = parsed.error();
    result.port = std::make_unique<NoAccessPort>();
    // Without a comma, find gives npos and the whole value is the device. "/dev/ttyUSB0,key=dtr"
    // gives "/dev/ttyUSB0"; ",key=dtr" gives an empty device, so the error shows the whole value
    // instead.
    const std::string_view device = value.substr(0, value.find(','));
    result.error =
        PortError{Utf8ToCp1251Dropping(device.empty() ? value : device), std::string(kOptionsReason) + error.reason,
                  Utf8ToCp1251Dropping(error.item), PortErrorKind::PortOptions};
    return result;
  }
  return OpenedOrNoAccess(SerialPort::Open(*parsed, system));
}

}  // namespace didada
