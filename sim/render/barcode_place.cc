#include "render/barcode_place.h"

namespace sim::render {

void place_picture(Canvas& canvas, int x, int y, const Canvas& picture, Rotation rotation,
                   bool reverse) {
  const int w = picture.width;
  const int h = picture.height;
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      if (!picture.at(px, py)) continue;
      switch (rotation) {
        case Rotation::kNormal:  // as drawn
          canvas.mark(x + px, y + py, reverse);
          break;
        case Rotation::kRotated:  // 90 degrees clockwise: the top ends up on the right
          canvas.mark(x + (h - 1 - py), y + px, reverse);
          break;
        case Rotation::kInverted:  // 180 degrees
          canvas.mark(x + (w - 1 - px), y + (h - 1 - py), reverse);
          break;
        case Rotation::kBottomUp:  // 270 degrees: the top ends up on the left
          canvas.mark(x + py, y + (w - 1 - px), reverse);
          break;
      }
    }
  }
}

}  // namespace sim::render
