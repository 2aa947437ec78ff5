/*
 * Turns table entries into Qt fonts and a Tab order: points become pixels, a listed face gets its
 * twin as fallback, and numbered widgets are linked pairwise.
 */
#include "ui/control_table.hpp"

#include <algorithm>
#include <string_view>

#include <QStringList>

namespace didada {

namespace {

struct MetricTwin {
  const char* face;
  const char* twin;  // the free face with the same advance widths
};

constexpr MetricTwin kMetricTwins[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
};

}  // namespace

// Adding 36, half of 72, rounds to nearest: 8 points give 804 / 72 = 11, not 10.
int TablePixels(int points) { return (points * 96 + 36) / 72; }

QFont MakeFont(const TableFont& face) {
  QFont font;
  QStringList families{QString::fromLatin1(face.family)};
  for (const MetricTwin& row : kMetricTwins) {
    if (std::string_view(row.face) == face.family) families << QString::fromLatin1(row.twin);
  }
  font.setFamilies(families);
  font.setPixelSize(TablePixels(face.points));
  font.setBold(face.bold);
  return font;
}

void SetTabChain(std::vector<std::pair<int, QWidget*>> numbered) {
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Comparing i + 1 with size() leaves an empty list alone, where the unsigned size() - 1 would
  // wrap.
  for (std::size_t i = 0; i + 1 < numbered.size(); ++i)
    QWidget::setTabOrder(numbered[i].second, numbered[i + 1].second);
}

}  // namespace didada
