#include "text/replace_all.hpp"

namespace didada {

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return;
  std::size_t pos = text.find(search);
  if (pos == std::string::npos) return;
  // Build the result in one pass so that a text with many occurrences costs O(n), not O(n²).
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  while (pos != std::string::npos) {
    out.append(text, done, pos - done);
    out.append(replacement);
    done = pos + search.size();
    pos = text.find(search, done);
  }
  out.append(text, done, std::string::npos);
  text = std::move(out);
}

}  // namespace didada
