// Feeds arbitrary bytes from the network to the rig reply parser, and arbitrary --rig values
// to the address parser.
//   1. A reply never claims more bytes than it was given, ends at a line end, and reads the
//      same from just its own bytes as from a buffer with more behind it.
//   2. Every prefix of a complete reply that stops before its last line end is Incomplete
//      (a reply split by the network is waited for, never misread).
//   3. An address that parses reads back to itself from its text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rig/rig_address.hpp"
#include "rig/rig_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const didada::RigReply reply = didada::ParseRigReply(bytes, "get_freq");
  if (reply.status == didada::RigReplyStatus::Complete) {
    if (reply.length == 0 || reply.length > bytes.size() || bytes[reply.length - 1] != '\n') std::abort();
    const didada::RigReply alone = didada::ParseRigReply(bytes.substr(0, reply.length), "get_freq");
    if (alone.status != reply.status || alone.length != reply.length || alone.result != reply.result ||
        alone.fields != reply.fields) {
      std::abort();
    }
    const std::size_t lastLine = bytes.substr(0, reply.length - 1).rfind('\n');
    const std::size_t from = lastLine == std::string_view::npos ? 0 : lastLine + 1;
    for (std::size_t cut = from; cut + 1 < reply.length; ++cut) {
      if (didada::ParseRigReply(bytes.substr(0, cut), "get_freq").status != didada::RigReplyStatus::Incomplete) {
        std::abort();
      }
    }
  }

  const didada::RigAddressResult address = didada::ParseRigAddress(bytes);
  if (!address && address.error().text.empty()) std::abort();
  if (address) {
    const didada::RigAddressResult again = didada::ParseRigAddress(didada::RigAddressText(*address));
    if (!again || again->host != address->host || again->port != address->port) std::abort();
  }
  return 0;
}
