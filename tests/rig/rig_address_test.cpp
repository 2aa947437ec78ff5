/*
 * Checks the parser that turns text into a rig host and port, and the text form that has to read
 * back. Each table row runs through one parameterized test: a row with a host must parse to
 * exactly that host and port, and a row without one must fail with a message containing the given
 * fragment. A parsed address is then written out and parsed again, so the parser and the formatter
 * cannot drift apart unnoticed. A last test pins the default address.
 */
#include "rig/rig_address.hpp"

#include <gtest/gtest.h>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;

struct AddressCase {
  const char* text;
  const char* host;  // nullptr: an error is expected
  const char* port;
  const char* errorFragment;  // UTF-8
};

// Port 4532 fills in when the text gives none; a given port must be plain digits from 1 to 65535.
// An IPv6 address needs brackets, because in "::1:4532" the last group could be a port or part of
// the address.
constexpr AddressCase kAddressCases[] = {
    {"127.0.0.1", "127.0.0.1", "4532", nullptr},
    {"127.0.0.1:4533", "127.0.0.1", "4533", nullptr},
    {"localhost", "localhost", "4532", nullptr},
    {"shack-pi.local:4532", "shack-pi.local", "4532", nullptr},
    {"[::1]:4532", "::1", "4532", nullptr},
    {"[::1]", "::1", "4532", nullptr},
    {"[fe80::1%eth0]:7000", "fe80::1%eth0", "7000", nullptr},
    {"host:65535", "host", "65535", nullptr},
    {"host:1", "host", "1", nullptr},
    {"", nullptr, nullptr, "пуст"},
    {"::1", nullptr, nullptr, "в скобках"},
    {"::1:4532", nullptr, nullptr, "в скобках"},
    {"[::1", nullptr, nullptr, "скобки"},
    {"[::1]4532", nullptr, nullptr, "после ]"},
    {"[]:4532", nullptr, nullptr, "нет имени"},
    {":4532", nullptr, nullptr, "нет имени"},
    {"host:", nullptr, nullptr, "порт"},
    {"host:0", nullptr, nullptr, "порт"},
    {"host:65536", nullptr, nullptr, "порт"},
    {"host:rigctl", nullptr, nullptr, "порт"},
    {"host:+45", nullptr, nullptr, "порт"},
    {"host:4532 ", nullptr, nullptr, "порт"},
    {"my host", nullptr, nullptr, "недопустимый знак"},
    {"[[::1]]", nullptr, nullptr, "после ]"},
    {"[[::1]:4532", nullptr, nullptr, "недопустимый знак"},
    {"[host]x]", nullptr, nullptr, "после ]"},
    {"hôst", nullptr, nullptr, "недопустимый знак"},
    {"host%eth0", nullptr, nullptr, "недопустимый знак"},
    {"[localhost]:4533", "localhost", "4533", nullptr},
};

class RigAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RigAddressTest, ParsesOrExplains) {
  const AddressCase& c = GetParam();
  const RigAddressResult result = ParseRigAddress(c.text);
  // The port is null in these rows too, so they must return before the comparisons below.
  if (c.host == nullptr) {
    ASSERT_FALSE(result);
    EXPECT_NE(U(result.error().text).find(c.errorFragment), std::string::npos) << U(result.error().text);
    return;
  }
  ASSERT_TRUE(result) << U(result.error().text);
  EXPECT_EQ(result->host, c.host);
  EXPECT_EQ(result->port, c.port);
  // The text form reads back to the same address.
  const RigAddressResult again = ParseRigAddress(RigAddressText(*result));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->host, c.host);
  EXPECT_EQ(again->port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Table, RigAddressTest, ::testing::ValuesIn(kAddressCases));

TEST(RigAddress, DefaultIsTheLocalRigctld) { EXPECT_EQ(RigAddressText(RigAddress{}), "127.0.0.1:4532"); }

}  // namespace
}  // namespace didada
