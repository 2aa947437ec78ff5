#pragma once

#include <array>

#include "text/replace_all.hpp"

namespace didada {

// The amateur abbreviation rows ("РЛ-код") in the order that decides the result. Every key is
// a received word framed by "_" ("_AGN_"); a key of two words frames each word ("_AT__FIRST_")
// and comes before the single words it contains. Every replacement is the Russian meaning,
// framed by "_" with its words joined by "_", so the framing of the words around it survives,
// and it holds the key of no later row, so nothing is expanded twice.
extern const std::array<ReplacementRow, 296> AbbreviationTable;

}  // namespace didada
