/*
 * Turns the library's grid of modules into a Canvas of dots, upright and at its final scale, ready
 * for place_picture to turn and copy. Linear codes are drawn from row 0 alone and stretched to the
 * height asked for, while matrix and stacked codes keep their rows. A symbol without modules gives
 * a canvas without dots.
 */
#include "render/barcode_modules.h"

#include <vector>

namespace sim::render {
namespace {

// Fills the block of `width` x `height` dots at (x, y).
void fill_block(Canvas& canvas, int x, int y, int width, int height) {
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) canvas.mark(column, row);
  }
}

}  // namespace

Canvas lay_out_bars(const EncodedSymbol& symbol, int module_width, int wide, int height) {
  // The row as runs of alike modules, each run a bar or a space.
  struct Run {
    bool dark;
    int modules;
  };
  std::vector<Run> runs;
  for (int column = 0; column < symbol.columns(); ++column) {
    const bool dark = symbol.dark(column, 0);
    if (runs.empty() || runs.back().dark != dark) runs.push_back(Run{dark, 0});
    ++runs.back().modules;
  }
  // With module_width 2 and wide 5, a run of one module takes 2 dots and a run of two or three
  // takes 5; with wide 0, three modules take 6. Sizing and drawing both use this, so the bars fill
  // the canvas exactly.
  auto run_width = [&](const Run& run) {
    if (wide > 0) return run.modules == 1 ? module_width : wide;
    return run.modules * module_width;
  };
  int width = 0;
  for (const Run& run : runs) width += run_width(run);
  Canvas canvas = Canvas::blank(width, height);
  int x = 0;
  for (const Run& run : runs) {
    if (run.dark) fill_block(canvas, x, 0, run_width(run), height);
    x += run_width(run);
  }
  return canvas;
}

Canvas lay_out_modules(const EncodedSymbol& symbol, int module_width, int module_height) {
  Canvas canvas = Canvas::blank(symbol.columns() * module_width, symbol.rows() * module_height);
  for (int row = 0; row < symbol.rows(); ++row) {
    for (int column = 0; column < symbol.columns(); ++column) {
      if (symbol.dark(column, row)) {
        fill_block(canvas, column * module_width, row * module_height, module_width, module_height);
      }
    }
  }
  return canvas;
}

}  // namespace sim::render
