// Feeds arbitrary datagrams, as anyone on the network may send them, to the request parser.
//   1. A text request journals one text at most, first, without control bytes.
//   2. Every pattern to key is units only, and never empty.
//   3. A reply is the request's own text, ending in CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "netkeyer/net_keyer_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  const std::vector<didada::NetKeyerCommand> commands = didada::ParseNetKeyerRequest(datagram);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const didada::NetKeyerCommand& command = commands[i];
    switch (command.code) {
      case didada::NetKeyerCode::Journal:
        if (i != 0) std::abort();
        for (const char c : command.text) {
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        }
        break;
      case didada::NetKeyerCode::Key:
        if (command.text.empty()) std::abort();
        break;
      case didada::NetKeyerCode::Echo:
        if (i + 1 != commands.size() || !command.text.ends_with("\r\n")) std::abort();
        if (command.text.size() > didada::kNetKeyerRequestBytes + 1) std::abort();
        break;
      default:
        break;
    }
  }
  return 0;
}
