#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log/qso_record.hpp"

namespace didada {

// The two forms of the exchange format: the tagged text (.adi, printable ASCII only) and the
// XML form (.adx, UTF-8, with the international fields).
enum class AdifForm { Adi, Adx };

// The form a file name asks for by its extension (any case); nullopt for another extension.
std::optional<AdifForm> AdifFormOf(const std::filesystem::path& file);

// What the header of a written file says.
struct AdifHeader {
  std::string programVersion;
  std::int64_t createdUtc = 0;
};

// The contacts as a whole file. In .adi every text is transliterated to ASCII; in .adx the
// ASCII fields carry the transliteration and NAME_INTL, QTH_INTL and COMMENT_INTL the text as
// it is, where it is not ASCII. Frequencies in MHz with a point, whatever the locale.
std::string WriteAdif(std::span<const QsoRecord> records, AdifForm form, const AdifHeader& header);

// A record the reader refused, by the line of the file it starts on (1-based).
struct AdifProblem {
  std::size_t line = 0;
  std::string reason;
};

struct AdifReadResult {
  std::vector<QsoRecord> records;
  std::vector<AdifProblem> refused;
};

// Every record of a file. A record needs CALL, QSO_DATE and TIME_ON; one that lacks them or
// holds a date, time or number that does not read is refused with its line, and the others
// are read. Texts that are not UTF-8 (an older program's Windows-1251) are read as
// Windows-1251. The _INTL fields win over their ASCII twins.
AdifReadResult ReadAdif(std::string_view bytes, AdifForm form);

}  // namespace didada
