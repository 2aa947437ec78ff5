#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace didada {

// One contact of the QSO log. Texts are UTF-8 (the log's own encoding, unlike the station's
// Windows-1251 files): a name or QTH may be Cyrillic. Times are seconds since 1970-01-01 00:00
// UTC, from the system clock; the station's Greenwich text is never read for them.
struct QsoRecord {
  std::int64_t id = 0;  // the row in the log; 0 before it is written
  std::string call;     // upper-case Latin
  std::int64_t startUtc = 0;
  std::int64_t endUtc = 0;
  std::int64_t frequencyHz = 0;  // 0: unknown
  std::string band;              // "20m" as the exchange format names bands; "" when unknown
  std::string mode = "CW";
  std::string rstSent = "599";
  std::string rstReceived = "599";
  std::string name;
  std::string qth;
  std::string locator;
  std::optional<std::int64_t> serialSent;
  std::optional<std::int64_t> serialReceived;
  std::string comment;
  std::string stationCall;  // the operator's own call at the time
  // The journal lines sent and received while the contact was open, newest first, CR LF
  // between them (converted to UTF-8).
  std::string journalLines;

  bool operator==(const QsoRecord&) const = default;
};

}  // namespace didada
