/*
 * Turns contacts into one export text, either ADI's length-tagged fields or ADX's XML. WriteAdif
 * picks the writer by form. Both writers put the same HeaderFields first and then ask
 * FieldsFromRecord for each contact's fields, with a flag that is true for ADX. They differ in
 * framing: AppendTag states a byte count, while AppendElement escapes the value between two tags.
 * The result is built in memory and returned; no file is opened here.
 */
#include <string>

#include "log/adif.hpp"
#include "log/adif_fields.hpp"
#include "log/utc_time.hpp"

namespace didada {
namespace {

constexpr std::string_view kAdifVersion = "3.1.4";
constexpr std::string_view kProgramId = "didada";

// The count is in bytes, so the value needs no escaping and may itself hold '<': CALL with W1AW
// gives "<CALL:4>W1AW".
void AppendTag(std::string& out, std::string_view name, std::string_view value) {
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(value.size());
  out += '>';
  out += value;
}

// Character data of an XML element: the five markup characters escaped, and the control
// characters XML cannot hold left out.
void AppendXmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Without the cast, a platform with signed char would see bytes from 0x80 up as negative,
        // and so below 0x20, and drop every non-ASCII letter.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
}

void AppendElement(std::string& out, std::string_view name, std::string_view value) {
  out += '<';
  out += name;
  out += '>';
  AppendXmlText(out, value);
  out += "</";
  out += name;
  out += ">\n";
}

AdifFields HeaderFields(const AdifHeader& header) {
  return {{"ADIF_VER", std::string(kAdifVersion)},
          {"PROGRAMID", std::string(kProgramId)},
          {"PROGRAMVERSION", header.programVersion},
          {"CREATED_TIMESTAMP", UtcDateText(header.createdUtc) + " " + UtcTimeText(header.createdUtc)}};
}

std::string WriteAdi(std::span<const QsoRecord> records, const AdifHeader& header) {
  // ADIF takes a file that opens with '<' as having no header, so plain text has to come before
  // the first tag.
  std::string out = "Contacts exported by didada\n";
  for (const auto& [name, value] : HeaderFields(header)) {
    AppendTag(out, name, value);
    out += '\n';
  }
  out += "<EOH>\n";
  for (const QsoRecord& record : records) {
    for (const auto& [name, value] : FieldsFromRecord(record, false)) {
      AppendTag(out, name, value);
      out += ' ';
    }
    out += "<EOR>\n";
  }
  return out;
}

std::string WriteAdx(std::span<const QsoRecord> records, const AdifHeader& header) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX>\n<HEADER>\n";
  for (const auto& [name, value] : HeaderFields(header)) AppendElement(out, name, value);
  out += "</HEADER>\n<RECORDS>\n";
  for (const QsoRecord& record : records) {
    out += "<RECORD>\n";
    for (const auto& [name, value] : FieldsFromRecord(record, true)) AppendElement(out, name, value);
    out += "</RECORD>\n";
  }
  out += "</RECORDS>\n</ADX>\n";
  return out;
}

}  // namespace

// Folds A to Z only, independent of locale: "LOG.ADI" gives Adi, and a name without an extension
// gives nullopt.
std::optional<AdifForm> AdifFormOf(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (extension == ".adi") return AdifForm::Adi;
  if (extension == ".adx") return AdifForm::Adx;
  return std::nullopt;
}

std::string WriteAdif(std::span<const QsoRecord> records, AdifForm form, const AdifHeader& header) {
  return form == AdifForm::Adi ? WriteAdi(records, header) : WriteAdx(records, header);
}

}  // namespace didada
