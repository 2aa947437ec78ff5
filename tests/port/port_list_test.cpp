/*
 * Runs ListPorts on a small dev and sys tree built in a temporary folder, so the result does not
 * depend on the machine. The root is only where the search starts: the devices come back as plain
 * /dev paths without it. Order and choice are checked together by comparing the full list.
 */
#include "port/port_list.hpp"

#include <fstream>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;
using Kind = PortChoice::Kind;

// The parent folders come first, since ofstream creates no folders and would fail silently.
void Touch(const fs::path& file, std::string_view text = "") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(PortList, ParallelThenByIdThenUnnamedUsbThenFoundUartsWithoutOpeningAny) {
  testing::TempFolder root;
  const fs::path dev = root.path() / "dev";
  // ttyUSB2 must come before ttyUSB10, so numbers are compared by value; ttyS10 has no type file,
  // and tty1 and ttySomething are not port names.
  for (const char* name : {"parport1", "parport0", "ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM0", "ttyS0", "ttyS1",
                           "ttyS10", "tty1", "ttySomething"}) {
    Touch(dev / name);
  }
  fs::create_directories(dev / "serial/by-id");
  // Resolves from its own folder to dev/ttyUSB0, which is then listed by this stable name and not
  // a second time as ttyUSB0.
  fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  fs::create_symlink("../../ttyUSB9", dev / "serial/by-id/usb-gone-if00");  // dangling: left out
  Touch(root.path() / "sys/class/tty/ttyS0/type", "4\n");
  Touch(root.path() / "sys/class/tty/ttyS1/type", "0\n");  // no UART behind it

  const std::vector<PortChoice> ports = ListPorts(root.path());
  std::vector<std::string> devices;
  for (const PortChoice& port : ports) devices.push_back(port.device);
  EXPECT_EQ(devices, (std::vector<std::string>{
                         "/dev/parport0",
                         "/dev/parport1",
                         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                         "/dev/ttyUSB2",
                         "/dev/ttyUSB10",
                         "/dev/ttyACM0",
                         "/dev/ttyS0",
                     }));
  EXPECT_EQ(ports[0].kind, Kind::Parallel);
  EXPECT_EQ(ports[2].kind, Kind::Serial);
  EXPECT_EQ(ports[2].label, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (/dev/ttyUSB0)");
}

TEST(PortList, AMachineWithoutPortsListsNothing) {
  testing::TempFolder root;
  // Not even a dev folder exists here: that gives an empty list, not an exception.
  EXPECT_TRUE(ListPorts(root.path()).empty());
}

}  // namespace
}  // namespace didada
