#include "ui/qt_text.hpp"

#include "text/cp1251.hpp"

namespace didada {

QString FromCp1251(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) {
    // Every Windows-1251 character lies in the Basic Multilingual Plane: one UTF-16 unit.
    *out++ = QChar(static_cast<char16_t>(Cp1251ToUnicode(static_cast<unsigned char>(byte))));
  }
  return text;
}

std::string ToCp1251(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar unit : text) {
    // A surrogate is never a Windows-1251 character, so both halves of a pair are dropped.
    if (unit.isSurrogate()) continue;
    if (const auto byte = UnicodeToCp1251(unit.unicode())) bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

}  // namespace didada
