#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace didada {

// One reply of rigctld's extended protocol (a command sent with a leading "+"):
//   get_freq:
//   Frequency: 7012345
//   RPRT 0
// The header repeats the command, then "Key: value" lines, then "RPRT n" ends the reply; n is 0
// or a negative hamlib error code.
enum class RigReplyStatus {
  Incomplete,  // no "RPRT" line yet: read more
  Complete,
  Garbage,  // not a reply to this command: the connection is out of step and must be closed
};

struct RigReply {
  RigReplyStatus status = RigReplyStatus::Incomplete;
  std::size_t length = 0;  // bytes of the buffer the reply takes, its last "\n" included
  int result = 0;          // n of "RPRT n"
  std::vector<std::pair<std::string, std::string>> fields;
};

// The longest reply accepted; a server that sends more without an "RPRT" line is not rigctld.
inline constexpr std::size_t kRigReplyLimit = 4096;

// Reads the reply to `command` (without "+\", e.g. "get_freq") at the start of `buffer`. Lines
// end with "\n" (a "\r" before it is dropped); a reply split anywhere is Incomplete until its
// "RPRT" line has arrived whole.
RigReply ParseRigReply(std::string_view buffer, std::string_view command);

// The value of the first field named `key`, if there is one.
std::optional<std::string_view> RigReplyField(const RigReply& reply, std::string_view key);

// The "Frequency" field in Hz: a decimal number (rigctld may add a fraction), above 0 and
// below 10^12 Hz; nothing when the field is missing or is not such a number.
std::optional<std::int64_t> RigReplyFrequencyHz(const RigReply& reply);

}  // namespace didada
