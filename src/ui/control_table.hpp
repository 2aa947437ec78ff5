#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

namespace didada {

// What the two windows' control tables have in common.

// A font as the tables give it: face, size in points, bold or regular.
struct TableFont {
  const char* family;
  int points;
  bool bold;
};

inline constexpr TableFont kArial8{"Arial", 8, false};

// Left, top, width, height in pixels of the window's client area.
struct PixelBox {
  int left;
  int top;
  int width;
  int height;

  QRect rect() const { return QRect(left, top, width, height); }
};

QFont MakeFont(const TableFont& face);

// The fixed colours the station's windows use where the operator's theme must not decide.
inline constexpr QRgb kSilver = qRgb(192, 192, 192);
inline constexpr QRgb kScrollBarGrey = qRgb(200, 200, 200);
inline constexpr QRgb kNavy = qRgb(0, 0, 128);

}  // namespace didada
