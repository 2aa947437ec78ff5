// Feeds arbitrary file bytes to the journal's line splitting.
//   1. Split, joined with CR LF, splits back to the same lines: a journal opened and saved
//      opens again as the same journal.
//   2. The joined text is a fixed point: saving what was opened from a saved file gives the
//      same bytes.
//   3. The journal's own text equals the joined lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/data_files.hpp"
#include "journal/journal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = didada::SplitFileLines(bytes);
  for (const std::string& line : lines) {
    if (line.find('\r') != std::string::npos) std::abort();
  }
  const std::string joined = didada::JoinFileLines(lines);
  if (didada::SplitFileLines(joined) != lines) std::abort();
  if (didada::JoinFileLines(didada::SplitFileLines(joined)) != joined) std::abort();

  didada::Journal journal;
  journal.Replace(lines);
  if (journal.size() != lines.size() || journal.Text() != joined) std::abort();
  return 0;
}
