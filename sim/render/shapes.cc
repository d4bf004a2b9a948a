#include "render/shapes.h"

#include <algorithm>
#include <cstdint>

namespace sim::render {
namespace {

// The part of a width x height box at (x, y) that lies on the canvas, in the box's coordinates.
struct Clip {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  std::int64_t area() const { return empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
};

Clip clip(const Canvas& canvas, int x, int y, int width, int height) {
  auto lo = [](long long origin, long long limit) {
    return static_cast<int>(std::clamp<long long>(-origin, 0, limit));
  };
  auto hi = [](long long origin, long long size, long long limit) {
    return static_cast<int>(std::clamp<long long>(size - origin, 0, limit));
  };
  return Clip{lo(x, width), lo(y, height), hi(x, canvas.width, width), hi(y, canvas.height, height)};
}

// Whether the dot (px, py) of a width x height box lies inside it with corners of radius r, the
// dot's centre tested in doubled coordinates so that all stays in integers.
bool inside_rounded(std::int64_t px, std::int64_t py, std::int64_t w, std::int64_t h,
                    std::int64_t r) {
  if (px < 0 || py < 0 || px >= w || py >= h) return false;
  if (r <= 0) return true;
  const std::int64_t cx = 2 * px + 1;
  const std::int64_t cy = 2 * py + 1;
  const std::int64_t dx = cx < 2 * r ? 2 * r - cx : cx > 2 * (w - r) ? cx - 2 * (w - r) : 0;
  const std::int64_t dy = cy < 2 * r ? 2 * r - cy : cy > 2 * (h - r) ? cy - 2 * (h - r) : 0;
  return dx * dx + dy * dy <= 4 * r * r;
}

}  // namespace

bool draw_box(Canvas& canvas, int x, int y, int width, int height, int thickness, int rounding,
              Ink ink, DrawBudget& budget) {
  thickness = std::max(thickness, 1);
  width = std::max(width, thickness);
  height = std::max(height, thickness);
  const Clip c = clip(canvas, x, y, width, height);
  if (!budget.spend(c.area())) return false;
  if (c.empty()) return true;
  const int radius = std::clamp(rounding, 0, 8) * std::min(width, height) / 16;
  const int inner_w = width - 2 * thickness;
  const int inner_h = height - 2 * thickness;
  const bool hollow = inner_w > 0 && inner_h > 0;
  if (radius == 0) {
    // Square corners: each row is one span, or the two sides' spans between the bands.
    for (int py = c.y0; py < c.y1; ++py) {
      const bool band = !hollow || py < thickness || py >= height - thickness;
      const int left_end = band ? c.x1 : std::min(thickness, c.x1);
      for (int px = c.x0; px < left_end; ++px) paint(canvas, x + px, y + py, ink);
      if (band) continue;
      for (int px = std::max(width - thickness, c.x0); px < c.x1; ++px) {
        paint(canvas, x + px, y + py, ink);
      }
    }
    return true;
  }
  for (int py = c.y0; py < c.y1; ++py) {
    for (int px = c.x0; px < c.x1; ++px) {
      if (!inside_rounded(px, py, width, height, radius)) continue;
      if (hollow && inside_rounded(px - thickness, py - thickness, inner_w, inner_h,
                                   std::max(radius - thickness, 0))) {
        continue;
      }
      paint(canvas, x + px, y + py, ink);
    }
  }
  return true;
}

bool draw_ellipse(Canvas& canvas, int x, int y, int width, int height, int thickness, Ink ink,
                  DrawBudget& budget) {
  thickness = std::max(thickness, 1);
  width = std::max(width, 1);
  height = std::max(height, 1);
  const Clip c = clip(canvas, x, y, width, height);
  if (!budget.spend(c.area())) return false;
  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::int64_t wi = w - 2 * std::int64_t{thickness};
  const std::int64_t hi = h - 2 * std::int64_t{thickness};
  const bool hollow = wi > 0 && hi > 0;
  for (int py = c.y0; py < c.y1; ++py) {
    // The dot's centre from the ellipse's centre, doubled: both axes' ends are at +-w and +-h.
    const std::int64_t dy = 2 * std::int64_t{py} + 1 - h;
    for (int px = c.x0; px < c.x1; ++px) {
      const std::int64_t dx = 2 * std::int64_t{px} + 1 - w;
      if (dx * dx * h * h + dy * dy * w * w > w * w * h * h) continue;
      if (hollow && dx * dx * hi * hi + dy * dy * wi * wi < wi * wi * hi * hi) continue;
      paint(canvas, x + px, y + py, ink);
    }
  }
  return true;
}

bool draw_diagonal(Canvas& canvas, int x, int y, int width, int height, int thickness,
                   bool right_leaning, Ink ink, DrawBudget& budget) {
  thickness = std::max(thickness, 1);
  width = std::max(width, thickness);
  height = std::max(height, 1);
  const Clip c = clip(canvas, x, y, width, height);
  if (!budget.spend(c.area())) return false;
  const std::int64_t travel = width - thickness;
  const std::int64_t rows = std::max(height - 1, 1);
  for (int py = c.y0; py < c.y1; ++py) {
    const std::int64_t step = right_leaning ? height - 1 - py : py;
    const int start = static_cast<int>(travel * step / rows);
    const int from = std::max(start, c.x0);
    const int to = std::min(start + thickness, c.x1);
    for (int px = from; px < to; ++px) paint(canvas, x + px, y + py, ink);
  }
  return true;
}

}  // namespace sim::render
