#pragma once

#include "render/barcode.h"
#include "render/canvas.h"
#include "render/draw_budget.h"
#include "render/ink.h"

// Pictures drawn upright (a text field, a stored graphic) turned to their field's rotation and
// put on the label.
namespace sim::render {

/// A point of a picture, `width` x `height` dots upright, after turning it by `rotation`.
struct Turned {
  int x = 0;
  int y = 0;
};

/// Where the dot (u, v) of an upright width x height picture lands once the picture is turned
/// by `rotation` (R: 90 degrees clockwise, I: 180, B: 270) with its new top left at (0, 0).
Turned turn_point(int width, int height, Rotation rotation, int u, int v);

/// The picture turned by `rotation`.
Canvas turned(const Canvas& upright, Rotation rotation);

/// Draws the black dots of `picture` with `ink`, its top left at (x, y); false when the budget
/// ran out (nothing drawn then).
bool stamp(Canvas& label, const Canvas& picture, int x, int y, Ink ink, DrawBudget& budget);

/// `picture` enlarged `mx` times across and `my` times down.
Canvas magnified(const Canvas& picture, int mx, int my);

}  // namespace sim::render
