#pragma once

#include "render/barcode_symbol.h"
#include "render/canvas.h"

// An encoded symbol's modules laid out on whole dots.
namespace sim::render {

/// A linear symbol's bars, `height` dots high: each module `module_width` dots wide, or, where
/// `wide` is above 0 (codes of narrow and wide elements), each bar or space of one module
/// `module_width` dots and each wider one `wide` dots.
Canvas lay_out_bars(const EncodedSymbol& symbol, int module_width, int wide, int height);

/// A symbol of rows and columns (matrix and stacked codes): each module `module_width` by
/// `module_height` dots.
Canvas lay_out_modules(const EncodedSymbol& symbol, int module_width, int module_height);

}  // namespace sim::render
