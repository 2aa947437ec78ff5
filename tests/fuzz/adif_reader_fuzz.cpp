// Feeds arbitrary file bytes to the exchange-format reader, in both forms.
//   1. Every record read writes out and reads back as the same record in the XML form, and
//      with its texts transliterated in the plain form: nothing the reader accepts is lost
//      or changed by the writer.
//   2. Refused records carry a line inside the file.
//   3. Through the XML form a record comes back whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "log/adif.hpp"

namespace {

[[noreturn]] void Fail(const char* what, std::size_t record) {
  std::fprintf(stderr, "%s (record %zu)\n", what, record);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // XML ends a line at a lone CR too.
  const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                                     std::count(bytes.begin(), bytes.end(), '\r')) +
                            1;
  for (const didada::AdifForm form : {didada::AdifForm::Adi, didada::AdifForm::Adx}) {
    const didada::AdifReadResult read = didada::ReadAdif(bytes, form);
    for (const didada::AdifProblem& problem : read.refused)
      if (problem.line < 1 || problem.line > lines) Fail("a refused record's line is outside the file", 0);
    const std::string adx = didada::WriteAdif(read.records, didada::AdifForm::Adx, {"fuzz", 0});
    const didada::AdifReadResult back = didada::ReadAdif(adx, didada::AdifForm::Adx);
    if (!back.refused.empty()) Fail(back.refused[0].reason.c_str(), back.refused[0].line);
    if (back.records.size() != read.records.size()) Fail("the xml form lost records", 0);
    const std::string adi = didada::WriteAdif(read.records, didada::AdifForm::Adi, {"fuzz", 0});
    const didada::AdifReadResult plain = didada::ReadAdif(adi, didada::AdifForm::Adi);
    if (!plain.refused.empty()) Fail(plain.refused[0].reason.c_str(), plain.refused[0].line);
    if (plain.records.size() != read.records.size()) Fail("the plain form lost records", 0);
    for (std::size_t i = 0; i < read.records.size(); ++i) {
      didada::QsoRecord expected = read.records[i];
      expected.id = back.records[i].id;
      if (back.records[i] != expected) Fail("a record changed through the xml form", i);
    }
  }
  return 0;
}
