/*
 * Turns the named fields of one contact into a log record and back, with the checks and defaults
 * that both file forms share. Reading cleans the values first and stops at the first field that
 * makes it refuse the record. Writing puts the fields in a fixed order and leaves out empty ones.
 * Names are compared exactly, so the readers have to supply them in upper case.
 */
#include "log/adif_fields.hpp"

#include <charconv>

#include "log/band_plan.hpp"
#include "log/transliterate.hpp"
#include "log/utc_time.hpp"

namespace didada {
namespace {

// A name that occurs twice gives its first value. The pointer leads into fields and holds as long
// as that vector is not changed.
const std::string* Find(const AdifFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields)
    if (key == name) return &value;
  return nullptr;
}

// Absent and empty come out alike, so a field of length 0 is treated below as if it were not
// there.
std::string Value(const AdifFields& fields, std::string_view name) {
  const std::string* value = Find(fields, name);
  return value != nullptr ? *value : std::string();
}

// A value as the log keeps it: control characters (a line break in a one-line field, a NUL)
// and the two non-characters XML cannot hold become spaces, and the spaces around it go.
std::string Clean(std::string_view value) {
  std::string clean(value);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const auto byte = static_cast<unsigned char>(clean[i]);
    if (byte < 0x20 || byte == 0x7F) clean[i] = ' ';
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (byte == 0xEF && i + 2 < clean.size() && static_cast<unsigned char>(clean[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(clean[i + 2]) & 0xFE) == 0xBE)
      clean.replace(i, 3, "?");
  }
  // Tabs and line breaks are spaces by now, so looking for ' ' alone trims them too. A value of
  // nothing but blanks has no first character to keep and comes back empty.
  const std::size_t first = clean.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return clean.substr(first, clean.find_last_not_of(' ') + 1 - first);
}

// A field the format holds in ASCII only (reports, locator, band, mode, calls): what another
// program wrote in other letters is kept transliterated, as it would be written again.
std::string AsciiValue(const AdifFields& fields, std::string_view name) {
  return Clean(TransliterateToAscii(Value(fields, name)));
}

// The international field when there is one, else its ASCII twin.
std::string Text(const AdifFields& fields, std::string_view name) {
  if (const std::string* intl = Find(fields, std::string(name) + "_INTL"); intl != nullptr && !intl->empty())
    return *intl;
  return Value(fields, name);
}

std::optional<std::int64_t> Integer(std::string_view text) {
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: 007 gives 7, while 12a, -3 and a number beyond 64 bits
  // give nullopt.
  if (ec != std::errc{} || ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

Result<QsoRecord, AdifRefusal> RecordFromFields(const AdifFields& rawFields) {
  // Cleaned before the checks, so that a required field holding only blanks counts as missing.
  AdifFields fields;
  fields.reserve(rawFields.size());
  for (const auto& [name, value] : rawFields) fields.emplace_back(name, Clean(value));
  const auto refuse = [](std::string reason) { return AdifRefusal{std::move(reason)}; };
  QsoRecord r;
  r.call = Upper(Value(fields, "CALL"));
  if (r.call.empty()) return refuse("no CALL");
  // The call is not transliterated as the other ASCII fields are; a changed letter would make it a
  // different call, so the record is refused instead.
  if (!IsPrintableAscii(r.call)) return refuse("CALL " + r.call + " is not in Latin letters");
  const std::string date = Value(fields, "QSO_DATE");
  const std::string timeOn = Value(fields, "TIME_ON");
  if (date.empty() || timeOn.empty()) return refuse("no QSO_DATE or TIME_ON");
  const std::optional<std::int64_t> start = ParseUtcDateTime(date, timeOn);
  if (!start) return refuse("QSO_DATE " + date + " TIME_ON " + timeOn + " is no date and time");
  r.startUtc = *start;
  r.endUtc = r.startUtc;
  // Without TIME_OFF the contact ends when it starts. With TIME_ON 2350, TIME_OFF 0010 and no
  // QSO_DATE_OFF, the end is first read as 00:10 on the starting day, which is before the start,
  // so 86,400 seconds are added. When QSO_DATE_OFF is given, the end is taken as it stands.
  if (const std::string timeOff = Value(fields, "TIME_OFF"); !timeOff.empty()) {
    std::string dateOff = Value(fields, "QSO_DATE_OFF");
    const bool sameDay = dateOff.empty();
    if (sameDay) dateOff = date;
    const std::optional<std::int64_t> end = ParseUtcDateTime(dateOff, timeOff);
    if (!end) return refuse("TIME_OFF " + timeOff + " is no time");
    // Without its own date an end before the start is on the next day.
    r.endUtc = sameDay && *end < r.startUtc ? *end + 86'400 : *end;
  }
  if (const std::string freq = Value(fields, "FREQ"); !freq.empty()) {
    // The format's decimals always have a point; a comma here is another program's fault.
    const std::optional<std::int64_t> hz =
        freq.find(',') == std::string::npos ? ParseMegahertz(freq) : std::optional<std::int64_t>();
    if (!hz) return refuse("FREQ " + freq + " is no frequency in MHz");
    r.frequencyHz = *hz;
  }
  r.band = Lower(AsciiValue(fields, "BAND"));
  // FREQ has to be read before this, since a missing band is worked out from frequencyHz.
  if (r.band.empty()) r.band = std::string(BandOfFrequency(r.frequencyHz));
  r.mode = Upper(AsciiValue(fields, "MODE"));
  r.rstSent = AsciiValue(fields, "RST_SENT");
  r.rstReceived = AsciiValue(fields, "RST_RCVD");
  r.name = Text(fields, "NAME");
  r.qth = Text(fields, "QTH");
  r.locator = AsciiValue(fields, "GRIDSQUARE");
  r.comment = Text(fields, "COMMENT");
  // A missing serial leaves its target unset; one that is there but does not read refuses the
  // whole record.
  for (const auto& [name, target] : {std::pair{"STX", &r.serialSent}, std::pair{"SRX", &r.serialReceived}}) {
    const std::string text = Value(fields, name);
    if (text.empty()) continue;
    const std::optional<std::int64_t> number = Integer(text);
    if (!number) return refuse(std::string(name) + " " + text + " is no serial number");
    *target = number;
  }
  r.stationCall = Upper(AsciiValue(fields, "STATION_CALLSIGN"));
  // Some files name the station only as OPERATOR; the writer below fills both fields with the same
  // call.
  if (r.stationCall.empty()) r.stationCall = Upper(AsciiValue(fields, "OPERATOR"));
  return r;
}

AdifFields FieldsFromRecord(const QsoRecord& r, bool intl) {
  AdifFields fields;
  const auto add = [&fields](std::string_view name, const std::string& value) {
    if (!value.empty()) fields.emplace_back(std::string(name), value);
  };
  // With intl, a Cyrillic name gives NAME in Latin letters and NAME_INTL as it was. Text prefers
  // the second, so reading the file back restores the original.
  const auto addText = [&](std::string_view name, const std::string& value) {
    add(name, TransliterateToAscii(value));
    if (intl && !IsPrintableAscii(value)) add(std::string(name) + "_INTL", value);
  };
  add("CALL", TransliterateToAscii(r.call));
  add("QSO_DATE", UtcDateText(r.startUtc));
  add("TIME_ON", UtcTimeText(r.startUtc));
  // The end date is written even when it equals the start date, so that a reader takes the end as
  // given and need not apply the next-day rule.
  add("QSO_DATE_OFF", UtcDateText(r.endUtc));
  add("TIME_OFF", UtcTimeText(r.endUtc));
  if (r.frequencyHz > 0) add("FREQ", MegahertzText(r.frequencyHz));
  add("BAND", r.band);
  add("MODE", r.mode);
  add("RST_SENT", TransliterateToAscii(r.rstSent));
  add("RST_RCVD", TransliterateToAscii(r.rstReceived));
  addText("NAME", r.name);
  addText("QTH", r.qth);
  add("GRIDSQUARE", TransliterateToAscii(r.locator));
  // Tested for presence and not for value, so a serial number of 0 is written.
  if (r.serialSent) add("STX", std::to_string(*r.serialSent));
  if (r.serialReceived) add("SRX", std::to_string(*r.serialReceived));
  addText("COMMENT", r.comment);
  add("STATION_CALLSIGN", TransliterateToAscii(r.stationCall));
  add("OPERATOR", TransliterateToAscii(r.stationCall));
  return fields;
}

}  // namespace didada
