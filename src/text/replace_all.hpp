#pragma once

#include <string>
#include <string_view>

namespace didada {

// The one literal replacement rule of every table: byte-exact, case-sensitive search from
// the start; every non-overlapping occurrence is replaced left to right and the search goes
// on right after the inserted text, so inserted text is never searched again by the same
// row. An empty search text changes nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);

// A table row: search text and replacement, applied with ReplaceAll.
struct ReplacementRow {
  std::string_view search;
  std::string_view replacement;
};

}  // namespace didada
