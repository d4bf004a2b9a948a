#pragma once

#include "render/canvas.h"
#include "render/draw_budget.h"
#include "render/ink.h"

// The graphic shapes: boxes and lines (^GB), circles (^GC), ellipses (^GE), diagonal lines (^GD).
// Each is given by its bounding box, top left at (x, y), `width` by `height` dots, with a border
// `thickness` dots thick (measured inward); a border as thick as half the box fills it. Each dot
// is drawn once, so that a reversed shape flips each dot once. Dots off the canvas are clipped
// and only the dots on it cost budget; false when the budget ran out (nothing drawn then).
namespace sim::render {

/// A box with corners rounded by `rounding` 0 (square) to 8 (a radius of half the shorter side).
bool draw_box(Canvas& canvas, int x, int y, int width, int height, int thickness, int rounding,
              Ink ink, DrawBudget& budget);

/// An ellipse (a circle when width equals height) inside the box.
bool draw_ellipse(Canvas& canvas, int x, int y, int width, int height, int thickness, Ink ink,
                  DrawBudget& budget);

/// A diagonal band across the box, `thickness` dots wide across each row: from the bottom left
/// to the top right when `right_leaning` ("/"), else from the top left to the bottom right ("\").
bool draw_diagonal(Canvas& canvas, int x, int y, int width, int height, int thickness,
                   bool right_leaning, Ink ink, DrawBudget& budget);

}  // namespace sim::render
