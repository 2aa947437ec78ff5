/*
 * Splits a file of contacts into records, each a list of named fields, and has RecordFromFields
 * judge each list. AdiReader walks the tagged text by position and field length; AdxReader is
 * called back by expat and follows the nesting depth. Both pass completed records to Finish, which
 * files them as read or as refused with their starting line, so one bad record does not stop the
 * others. A field running past the end or malformed XML does end the reading, but the records
 * before it are kept.
 */
#include <algorithm>
#include <expat.h>
#include <string>

#include "log/adif.hpp"
#include "log/adif_fields.hpp"
#include "text/cp1251.hpp"

namespace didada {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// A field's bytes as UTF-8: valid UTF-8 as it is, anything else read as Windows-1251.
std::string AsUtf8(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  return Cp1251ToUtf8(bytes);
}

void Finish(AdifReadResult& result, const AdifFields& fields, std::size_t line) {
  if (auto record = RecordFromFields(fields)) {
    result.records.push_back(*std::move(record));
  } else {
    result.refused.push_back({line, std::move(record).error().reason});
  }
}

// The tagged form: <NAME:LENGTH[:TYPE]>DATA ... <EOR>, a header up to <EOH> when the file does
// not start with '<'. Text between fields is ignored, as the format says.
class AdiReader {
 public:
  explicit AdiReader(std::string_view bytes) : bytes_(bytes) {}

  AdifReadResult Read() {
    AdifReadResult result;
    bool inHeader = !bytes_.empty() && bytes_[0] != '<';
    AdifFields fields;
    std::size_t recordLine = 0;
    while (true) {
      const std::size_t open = bytes_.find('<', pos_);
      if (open == std::string_view::npos) break;
      pos_ = open + 1;
      const std::size_t close = bytes_.find('>', pos_);
      if (close == std::string_view::npos) break;
      const std::string_view tag = bytes_.substr(pos_, close - pos_);
      const std::size_t colon = tag.find(':');
      const std::string name = Upper(tag.substr(0, colon));
      // pos_ is just past this '<', so the search resumes inside the rejected tag. In a < b
      // <CALL:5>R1ABC the first '<' reaches as far as the '>', its name holds blanks, and the
      // second '<' is then found as a real field.
      if (name.empty() || name.find_first_of("< \t\r\n") != std::string::npos) continue;  // a stray '<'
      if (colon == std::string_view::npos) {
        pos_ = close + 1;
        if (name == "EOH") {
          inHeader = false;
          // Whatever was gathered before the header's end belongs to no contact.
          fields.clear();
        } else if (name == "EOR" && !inHeader) {
          if (!fields.empty()) Finish(result, fields, recordLine);
          fields.clear();
        }
        continue;
      }
      std::string_view lengthText = tag.substr(colon + 1);
      // Cuts off the optional type, so 5:S gives 5.
      lengthText = lengthText.substr(0, lengthText.find(':'));
      std::size_t length = 0;
      // At most nine digits keep the length below 1,000,000,000, so the arithmetic cannot
      // overflow.
      bool digits = !lengthText.empty() && lengthText.size() <= 9;
      for (const char c : lengthText) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) length = length * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!digits) continue;
      const std::size_t line = LineAt(open);
      // In <CALL:5>R1ABC close is 7, and 8 + 5 is exactly the size 13, which fits; a length of 6
      // would not. Where the next field begins is then unknown, so reading stops, and fields
      // already gathered for this record are dropped with it.
      if (close + 1 + length > bytes_.size()) {
        result.refused.push_back({line, "field " + name + " runs past the end of the file"});
        return result;
      }
      // Jumping by length keeps a '<' or an EOR inside a value from being taken for a tag. Header
      // fields are jumped over in the same way before they are ignored.
      pos_ = close + 1 + length;
      if (inHeader) continue;
      if (fields.empty()) recordLine = line;
      fields.emplace_back(name, AsUtf8(bytes_.substr(close + 1, length)));
    }
    if (!fields.empty()) result.refused.push_back({recordLine, "record not closed by <EOR>"});
    return result;
  }

 private:
  // Lines counted incrementally: positions only grow.
  std::size_t LineAt(std::size_t pos) {
    line_ += static_cast<std::size_t>(std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
    counted_ = pos;
    return line_;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
};

// The XML form: <ADX><HEADER>…</HEADER><RECORDS><RECORD><CALL>…</CALL>…</RECORD></RECORDS></ADX>.
// Fields are the elements directly inside a RECORD; APP and USERDEF elements are ignored.
class AdxReader {
 public:
  AdifReadResult Read(std::string_view bytes) {
    // The encoding named here overrides the one in the file's XML declaration.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &AdxReader::Start, &AdxReader::End);
    XML_SetCharacterDataHandler(parser, &AdxReader::Characters);
    // A document type could define entities that expand without end; the format has none.
    XML_SetStartDoctypeDeclHandler(parser, &AdxReader::Doctype);
    // The whole file goes in as one final piece, so an element still open at the end is an error
    // too.
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_ERROR) {
      const std::size_t line = XML_GetCurrentLineNumber(parser);
      // A stopped parser reports no more than an abort, so doctype_ supplies the actual reason.
      std::string reason =
          doctype_ ? "a document type declaration is not allowed" : XML_ErrorString(XML_GetErrorCode(parser));
      result_.refused.push_back({line, "not well-formed XML (" + reason + "); the rest of the file is not read"});
    }
    XML_ParserFree(parser);
    return std::move(result_);
  }

 private:
  static void Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& reader = *static_cast<AdxReader*>(self);
    reader.doctype_ = true;
    XML_StopParser(reader.parser_, XML_FALSE);
  }

  static void Start(void* self, const XML_Char* name, const XML_Char**) {
    auto& reader = *static_cast<AdxReader*>(self);
    // Counted before the tests: ADX is depth 1, RECORDS 2, RECORD 3 and its fields 4. The names of
    // the outer two are not checked, and an element deeper than 4 opens no field of its own.
    ++reader.depth_;
    const std::string element = Upper(name);
    if (element == "RECORD" && reader.depth_ == 3) {
      reader.inRecord_ = true;
      reader.fields_.clear();
      reader.recordLine_ = XML_GetCurrentLineNumber(reader.parser_);
    } else if (reader.inRecord_ && reader.depth_ == 4) {
      reader.field_ = element;
      reader.text_.clear();
    }
  }

  static void End(void* self, const XML_Char*) {
    auto& reader = *static_cast<AdxReader*>(self);
    if (reader.inRecord_ && reader.depth_ == 4 && !reader.field_.empty()) {
      if (reader.field_ != "APP" && reader.field_ != "USERDEF")
        reader.fields_.emplace_back(reader.field_, reader.text_);
      reader.field_.clear();
    } else if (reader.inRecord_ && reader.depth_ == 3) {
      reader.inRecord_ = false;
      // A RECORD without fields comes here too and is refused for its missing CALL, whereas the
      // tagged form passes over an empty record.
      Finish(reader.result_, reader.fields_, reader.recordLine_);
    }
    // Lowered after the tests, so that they see the same depth Start gave this element.
    --reader.depth_;
  }

  static void Characters(void* self, const XML_Char* text, int length) {
    auto& reader = *static_cast<AdxReader*>(self);
    // expat may deliver one value in several pieces, so they are joined until End takes the text.
    // Blanks between elements arrive while field_ is empty and are dropped.
    if (!reader.field_.empty()) reader.text_.append(text, static_cast<std::size_t>(length));
  }

  XML_Parser parser_ = nullptr;
  AdifReadResult result_;
  AdifFields fields_;
  std::string field_;
  std::string text_;
  std::size_t recordLine_ = 0;
  int depth_ = 0;
  bool inRecord_ = false;
  bool doctype_ = false;
};

}  // namespace

AdifReadResult ReadAdif(std::string_view bytes, AdifForm form) {
  // Each reader serves one file: its position or depth is not set back for a second Read.
  if (form == AdifForm::Adi) return AdiReader(bytes).Read();
  return AdxReader().Read(bytes);
}

}  // namespace didada
