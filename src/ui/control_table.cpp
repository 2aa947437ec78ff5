#include "ui/control_table.hpp"

namespace didada {

QFont MakeFont(const TableFont& face) {
  QFont font(QString::fromLatin1(face.family), face.points);
  font.setBold(face.bold);
  return font;
}

}  // namespace didada
