#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

namespace didada {

// What the two windows' control tables have in common.

// A font as the tables give it: face, size in points, bold or regular.
struct TableFont {
  const char* family;
  int points;
  bool bold;
};

inline constexpr TableFont kArial8{"Arial", 8, false};
inline constexpr TableFont kTnr9{"Times New Roman", 9, true};
inline constexpr TableFont kTnr10{"Times New Roman", 10, true};

// Left, top, width, height in pixels of the window's client area.
struct PixelBox {
  int left;
  int top;
  int width;
  int height;

  QRect rect() const { return QRect(left, top, width, height); }
};

// The em in pixels of a table's point size on the 96-dpi screen its pixel boxes were laid out
// for (8 → 11, 9 → 12, 10 → 13, 12 → 16), whatever dpi this screen claims.
int TablePixels(int points);

// The table's face (with its metric-compatible free twin behind it: Arial → Liberation Sans,
// Times New Roman → Liberation Serif) at TablePixels of its size.
QFont MakeFont(const TableFont& face);

// Chains the widgets for Tab in ascending number; a widget numbered 0 takes no place of its
// own. Equal numbers keep the order given.
void SetTabChain(std::vector<std::pair<int, QWidget*>> numbered);

// Applies a window's control table to the widgets made from it (widgets[i] from rows[i]): each
// widget gets its row's font and box, and the rows' `tab` numbers give the Tab chain. Row is
// any table row with `box` (PixelBox), `font` (TableFont) and `tab` (int).
template <class Row>
void ApplyControlTable(std::span<const Row> rows, std::span<QWidget* const> widgets) {
  std::vector<std::pair<int, QWidget*>> numbered;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    widgets[i]->setFont(MakeFont(rows[i].font));
    widgets[i]->setGeometry(rows[i].box.rect());
    if (rows[i].tab > 0) numbered.emplace_back(rows[i].tab, widgets[i]);
  }
  SetTabChain(std::move(numbered));
}

// The fixed colours the station's windows use where the operator's theme must not decide.
inline constexpr QRgb kSilver = qRgb(192, 192, 192);
inline constexpr QRgb kScrollBarGrey = qRgb(200, 200, 200);
inline constexpr QRgb kNavy = qRgb(0, 0, 128);

}  // namespace didada
