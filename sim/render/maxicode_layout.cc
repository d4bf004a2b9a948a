#include "render/maxicode_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sim::render {
namespace {

// Positions are in 1/256 of a dot, so that the hexagons' pitch need not be whole dots.
constexpr std::int64_t kMaxiUnit = 256;
constexpr int kMaxiRows = 33;
constexpr int kMaxiColumns = 30;

// The hexagon grid at `dpi`: the horizontal pitch (30.5 pitches make the symbol 1.11 inches
// wide), the vertical one (sqrt(3)/2 of it, so that the rows interlock) and the hexagons'
// circumradius (1/sqrt(3) of the pitch).
struct HexGrid {
  std::int64_t pitch_x;
  std::int64_t pitch_y;
  std::int64_t radius;
};

HexGrid hex_grid_for(int dpi) {
  const std::int64_t pitch_x = static_cast<std::int64_t>(dpi) * kMaxiUnit * 1110 * 2 / (1000 * 61);
  return HexGrid{pitch_x, pitch_x * 866 / 1000, pitch_x * 577 / 1000};
}

// Whether the dot whose centre is (dx, dy) away from a hexagon's centre lies in it (a hexagon
// with a point up and down, as wide as the pitch).
bool in_hexagon(std::int64_t dx, std::int64_t dy, const HexGrid& grid) {
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  return 2 * dx <= grid.pitch_x && 1732 * dy + 1000 * dx <= 1732 * grid.radius;
}

// The finder's rings: three dark ones between these radii (in thousandths of the horizontal
// pitch), light between them and in the middle.
constexpr std::array<std::array<std::int64_t, 2>, 3> kFinderRings{
    {{761, 1489}, {2216, 2943}, {3670, 4398}}};

}  // namespace

Canvas lay_out_maxicode(const EncodedSymbol& symbol, int dpi) {
  const HexGrid grid = hex_grid_for(dpi);
  const int width =
      static_cast<int>((grid.pitch_x * (2 * kMaxiColumns + 1) / 2 + kMaxiUnit - 1) / kMaxiUnit);
  const int height = static_cast<int>(
      ((kMaxiRows - 1) * grid.pitch_y + 2 * grid.radius + kMaxiUnit - 1) / kMaxiUnit);
  Canvas canvas = Canvas::blank(width, height);
  const int rows = symbol.rows() < kMaxiRows ? symbol.rows() : kMaxiRows;
  const int columns = symbol.columns() < kMaxiColumns ? symbol.columns() : kMaxiColumns;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (!symbol.dark(column, row)) continue;
      const std::int64_t cx =
          column * grid.pitch_x + grid.pitch_x / 2 + (row % 2) * grid.pitch_x / 2;
      const std::int64_t cy = row * grid.pitch_y + grid.radius;
      const int x0 = static_cast<int>((cx - grid.pitch_x / 2) / kMaxiUnit);
      const int y0 = static_cast<int>((cy - grid.radius) / kMaxiUnit);
      const int x1 = static_cast<int>((cx + grid.pitch_x / 2) / kMaxiUnit);
      const int y1 = static_cast<int>((cy + grid.radius) / kMaxiUnit);
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          if (in_hexagon(x * kMaxiUnit + kMaxiUnit / 2 - cx, y * kMaxiUnit + kMaxiUnit / 2 - cy,
                         grid)) {
            canvas.mark(x, y);
          }
        }
      }
    }
  }
  // The finder sits on the middle row, in the middle of the symbol.
  const std::int64_t cx = kMaxiColumns * grid.pitch_x / 2;
  const std::int64_t cy = (kMaxiRows / 2) * grid.pitch_y + grid.radius;
  const std::int64_t reach = kFinderRings.back()[1] * grid.pitch_x / 1000;
  const int left = static_cast<int>(std::max<std::int64_t>((cx - reach) / kMaxiUnit, 0));
  const int top = static_cast<int>(std::max<std::int64_t>((cy - reach) / kMaxiUnit, 0));
  const int right = static_cast<int>(std::min<std::int64_t>((cx + reach) / kMaxiUnit + 1, width));
  const int bottom = static_cast<int>(std::min<std::int64_t>((cy + reach) / kMaxiUnit + 1, height));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::int64_t dx = x * kMaxiUnit + kMaxiUnit / 2 - cx;
      const std::int64_t dy = y * kMaxiUnit + kMaxiUnit / 2 - cy;
      const std::int64_t distance2 = dx * dx + dy * dy;
      for (const auto& ring : kFinderRings) {
        const std::int64_t inner = ring[0] * grid.pitch_x / 1000;
        const std::int64_t outer = ring[1] * grid.pitch_x / 1000;
        if (distance2 >= inner * inner && distance2 < outer * outer) canvas.mark(x, y);
      }
    }
  }
  return canvas;
}

}  // namespace sim::render
