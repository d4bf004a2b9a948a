/*
 * Turns upright pictures, enlarges them by whole factors and puts them on the label. Turning goes
 * dot by dot: each black dot is sent through turn_point and marked on a blank canvas whose sides
 * are swapped for quarter turns. Stamping clips to the label first, pays the budget for the
 * visible rectangle, and only then inks.
 */
#include "render/placement.h"

#include <algorithm>

namespace sim::render {

// With R, a 3 x 2 picture becomes 2 x 3 and its dot (0, 0) lands at (1, 0), the new top right.
Turned turn_point(int width, int height, Rotation rotation, int u, int v) {
  switch (rotation) {
    case Rotation::kRotated:
      return {height - 1 - v, u};
    case Rotation::kInverted:
      return {width - 1 - u, height - 1 - v};
    case Rotation::kBottomUp:
      return {v, width - 1 - u};
    case Rotation::kNormal:
      break;
  }
  return {u, v};
}

Canvas turned(const Canvas& upright, Rotation rotation) {
  if (rotation == Rotation::kNormal) return upright;
  const bool sideways = rotation == Rotation::kRotated || rotation == Rotation::kBottomUp;
  Canvas out = sideways ? Canvas::blank(upright.height, upright.width)
                        : Canvas::blank(upright.width, upright.height);
  for (int v = 0; v < upright.height; ++v) {
    for (int u = 0; u < upright.width; ++u) {
      if (!upright.at(u, v)) continue;
      const Turned t = turn_point(upright.width, upright.height, rotation, u, v);
      out.mark(t.x, t.y);
    }
  }
  return out;
}

bool stamp(Canvas& label, const Canvas& picture, int x, int y, Ink ink, DrawBudget& budget) {
  // The bounds are in picture coordinates, in long long so that negating or subtracting x cannot
  // overflow. With x = -3, a picture 10 wide and a label 5 wide, columns 3 to 7 remain.
  const long long x0 = std::max<long long>(0, -static_cast<long long>(x));
  const long long y0 = std::max<long long>(0, -static_cast<long long>(y));
  const long long x1 = std::min<long long>(picture.width, static_cast<long long>(label.width) - x);
  const long long y1 =
      std::min<long long>(picture.height, static_cast<long long>(label.height) - y);
  if (x0 >= x1 || y0 >= y1) return true;
  // White dots in the visible rectangle cost budget too.
  if (!budget.spend((x1 - x0) * (y1 - y0))) return false;
  for (long long v = y0; v < y1; ++v) {
    for (long long u = x0; u < x1; ++u) {
      if (picture.at(static_cast<int>(u), static_cast<int>(v))) {
        paint(label, static_cast<int>(x + u), static_cast<int>(y + v), ink);
      }
    }
  }
  return true;
}

Canvas magnified(const Canvas& picture, int mx, int my) {
  if (mx <= 1 && my <= 1) return picture;
  Canvas out = Canvas::blank(picture.width * mx, picture.height * my);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Integer division maps each mx by my block back to one source dot: at mx = 3, x = 5 reads
      // column 1.
      if (picture.at(x / mx, y / my)) out.mark(x, y);
    }
  }
  return out;
}

}  // namespace sim::render
