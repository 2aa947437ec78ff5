#pragma once

#include <array>

#include "text/replace_all.hpp"

namespace didada {

// The Q-code rows in the order that decides the result: the codes that contain a shorter code
// first ("QSLL", "QTHR", "QRPP"), each question form ("QRA?") before its plain form ("QRA"),
// and the two-word request "PSE__QSY" (with its run-together form) before "QSY?"/"QSY", which
// close the table. Every replacement writes its code with a "." after the "Q" ("Q.RA?"), so no
// later row finds a code inside an expansion already made. The keys carry no "_" framing and
// match inside longer words too; no replacement holds a "_", so the abbreviation rows that run
// after this table never match inside a Q-code expansion.
extern const std::array<ReplacementRow, 82> QCodeTable;

}  // namespace didada
