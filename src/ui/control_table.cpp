#include "ui/control_table.hpp"

#include <algorithm>

namespace didada {

QFont MakeFont(const TableFont& face) {
  QFont font(QString::fromLatin1(face.family), face.points);
  font.setBold(face.bold);
  return font;
}

void SetTabChain(std::vector<std::pair<int, QWidget*>> numbered) {
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i + 1 < numbered.size(); ++i)
    QWidget::setTabOrder(numbered[i].second, numbered[i + 1].second);
}

}  // namespace didada
