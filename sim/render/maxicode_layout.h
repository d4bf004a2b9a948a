#pragma once

#include "render/barcode_symbol.h"
#include "render/canvas.h"

// A MaxiCode symbol drawn as a printer draws it: hexagons in offset rows around the round
// finder, at the symbol's fixed size whatever the module width.
namespace sim::render {

/// The MaxiCode `symbol` (33 rows of 30 modules, odd rows shifted right by half a module) drawn
/// about 1.11 inches wide at `dpi` dots per inch, with integer arithmetic only.
Canvas lay_out_maxicode(const EncodedSymbol& symbol, int dpi);

}  // namespace sim::render
