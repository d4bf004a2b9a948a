#include "render/barcode_place.h"

#include <cstdint>

namespace sim::render {

void place_picture(Canvas& canvas, int x, int y, const Canvas& picture, Rotation rotation,
                   bool reverse) {
  const int w = picture.width;
  const int h = picture.height;
  // The picture's dot (px, py) lands at x + origin_x + px * px_to_x + py * py_to_x, and
  // likewise down: one pass over the picture, whichever way it is turned.
  int origin_x = 0, origin_y = 0, px_to_x = 1, px_to_y = 0, py_to_x = 0, py_to_y = 1;
  switch (rotation) {
    case Rotation::kNormal:  // as drawn
      break;
    case Rotation::kRotated:  // 90 degrees clockwise: the top ends up on the right
      origin_x = h - 1, px_to_x = 0, px_to_y = 1, py_to_x = -1, py_to_y = 0;
      break;
    case Rotation::kInverted:  // 180 degrees
      origin_x = w - 1, origin_y = h - 1, px_to_x = -1, py_to_y = -1;
      break;
    case Rotation::kBottomUp:  // 270 degrees: the top ends up on the left
      origin_y = w - 1, px_to_x = 0, px_to_y = -1, py_to_x = 1, py_to_y = 0;
      break;
  }
  // Plain locals rather than Canvas::mark: the compiler need not reload the canvas's size after
  // every dot written.
  std::uint8_t* const dots = canvas.dots.data();
  const unsigned canvas_width = static_cast<unsigned>(canvas.width);
  const unsigned canvas_height = static_cast<unsigned>(canvas.height);
  const std::uint8_t flip = reverse ? 1 : 0;
  for (int py = 0; py < h; ++py) {
    const std::uint8_t* row = picture.dots.data() + static_cast<size_t>(py) * w;
    int tx = x + origin_x + py * py_to_x;
    int ty = y + origin_y + py * py_to_y;
    for (int px = 0; px < w; ++px, tx += px_to_x, ty += px_to_y) {
      // Off the canvas (negative ones too, as unsigned) is clipped.
      if (!row[px] || static_cast<unsigned>(tx) >= canvas_width ||
          static_cast<unsigned>(ty) >= canvas_height) {
        continue;
      }
      std::uint8_t& dot = dots[static_cast<size_t>(ty) * canvas_width + static_cast<unsigned>(tx)];
      dot = flip ? static_cast<std::uint8_t>(dot ^ 1U) : std::uint8_t{1};
    }
  }
}

}  // namespace sim::render
