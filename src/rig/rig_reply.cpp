/*
 * Parses rigctld's extended replies from a byte buffer, keeping no state between calls.
 * ParseRigReply walks the buffer line by line and tells a reply still arriving from one that
 * cannot become valid, which lets the connection choose between reading on and closing. The field
 * helpers then look up values in the parsed pairs.
 */
#include "rig/rig_reply.hpp"

#include <charconv>
#include <cmath>

#include "text/number.hpp"

namespace didada {
namespace {

constexpr std::string_view kResultPrefix = "RPRT ";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool Printable(std::string_view line) {
  for (char c : line) {
    // Through unsigned char, as a plain char may be negative and bytes from 0x80 up would then
    // count as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < ' ' && c != '\t') || byte == 0x7F) return false;
  }
  return true;
}

std::optional<int> ResultCode(std::string_view text) {
  text = Trimmed(text);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "-11" gives -11, "0 x" gives nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

RigReply Garbage() { return {RigReplyStatus::Garbage, 0, 0, {}}; }

}  // namespace

// For "get_freq:", "Frequency: 7012345" and "RPRT 0", each with its newline, length is 10 + 19 + 7
// = 36.
RigReply ParseRigReply(std::string_view buffer, std::string_view command) {
  RigReply reply;
  std::size_t start = 0;
  bool header = true;
  while (true) {
    const std::size_t end = buffer.find('\n', start);
    if (end == std::string_view::npos) {
      if (buffer.size() > kRigReplyLimit) return Garbage();
      return reply;  // Incomplete
    }
    if (end + 1 > kRigReplyLimit) return Garbage();
    std::string_view line = buffer.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (!Printable(line)) return Garbage();
    // Tested before the header, so an error reply made of "RPRT -1" alone is accepted as complete.
    if (line.starts_with(kResultPrefix)) {
      const std::optional<int> code = ResultCode(line.substr(kResultPrefix.size()));
      if (!code || *code > 0) return Garbage();
      reply.status = RigReplyStatus::Complete;
      reply.length = start;
      reply.result = *code;
      return reply;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Garbage();
    if (header) {
      // The header names the command and echoes its arguments after the colon
      // ("set_freq 7012345" → "set_freq: 7012345").
      if (line.substr(0, colon) != command.substr(0, command.find(' '))) return Garbage();
      header = false;
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, colon));
    if (key.empty()) return Garbage();
    // Only the first colon splits the line; later ones stay in the value.
    reply.fields.emplace_back(std::string(key), std::string(Trimmed(line.substr(colon + 1))));
  }
}

// The view points into the reply and is good only while that lives unchanged.
std::optional<std::string_view> RigReplyField(const RigReply& reply, std::string_view key) {
  for (const auto& [name, value] : reply.fields) {
    if (name == key) return std::string_view(value);
  }
  return std::nullopt;
}

std::optional<std::int64_t> RigReplyFrequencyHz(const RigReply& reply) {
  const std::optional<std::string_view> text = RigReplyField(reply, "Frequency");
  if (!text || text->empty()) return std::nullopt;
  double hz = 0;
  // Fixed format takes no exponent: "7e6" stops at the "e" and is refused, while "7012345.000000"
  // passes.
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), hz, std::chars_format::fixed);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  // from_chars also reads "inf" and "nan"; the upper bound keeps the result well inside int64.
  if (!std::isfinite(hz) || hz <= 0 || hz >= 1e12) return std::nullopt;
  return RoundHalfEven(hz);
}

}  // namespace didada
