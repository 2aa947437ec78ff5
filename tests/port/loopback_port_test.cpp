#include "port/loopback_port.hpp"

#include <gtest/gtest.h>

namespace didada {
namespace {

TEST(LoopbackPort, KeyingLineDrivesStatusBit7Inverted) {
  LoopbackPort port;
  EXPECT_EQ(port.ReadStatus(), std::optional<std::uint8_t>(0x80));  // key up at the start
  port.SetKeyingLine(true);
  EXPECT_EQ(port.ReadStatus(), std::optional<std::uint8_t>(0x00));  // signal present
  port.SetKeyingLine(true);
  EXPECT_EQ(port.ReadStatus(), std::optional<std::uint8_t>(0x00));
  port.SetKeyingLine(false);
  EXPECT_EQ(port.ReadStatus(), std::optional<std::uint8_t>(0x80));
}

}  // namespace
}  // namespace didada
