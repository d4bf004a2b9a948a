#pragma once

#include "render/barcode.h"
#include "render/canvas.h"

// A drawn symbol put on the label.
namespace sim::render {

/// Copies the black dots of `picture`, turned by `rotation`, onto `canvas` with the turned
/// picture's top left corner at (x, y); dots off the canvas are clipped, and `reverse` flips the
/// label's dots under the black ones instead of blackening them.
void place_picture(Canvas& canvas, int x, int y, const Canvas& picture, Rotation rotation,
                   bool reverse);

}  // namespace sim::render
