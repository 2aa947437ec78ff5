#pragma once

#include <string>
#include <string_view>

namespace didada {

// The two check boxes of the main window, read once per received text by the caller.
struct TranslationSwitches {
  bool qCode = false;          // "Q-код": QCodeTable
  bool abbreviations = false;  // "РЛ-код": AbbreviationTable
  // A preference, off unless the operator sets it: with "Q-код", a Q-code heard in Russian
  // mode («ЩРА?», keyed as QRA?) is read back in Latin letters before the tables are applied.
  bool qCodesInRussian = false;
};

// Expands a received text (the whole receive line closed by a word gap, Windows-1251): every
// row of QCodeTable when `switches.qCode`, then every row of AbbreviationTable when
// `switches.abbreviations`, each row applied with ReplaceAll to the result of the row before it.
// The "_" framing stays in the result. With `switches.qCodesInRussian` (and `qCode`) first every
// run of letters in which a Q-code starts at a «Щ» is written in the Latin letters of its Morse
// signs. Pure: safe to call from any thread.
std::string TranslateReceivedText(std::string_view text, TranslationSwitches switches);

}  // namespace didada
