#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"

// ZPL formats drawn as a printer would print them.
namespace sim::render {

/// How the simulated printer is set up.
struct PrinterSetup {
  int dpi = 203;           ///< 203, 300 or 600 dots per inch
  int label_width = 0;     ///< dots; 0: from the format's ^PW, else 4 inches
  int label_length = 0;    ///< dots; 0: from the format's ^LL, else 6 inches
};

/// Something in the input the renderer did not draw: a command it does not know, or one it
/// refused (a bad ^GF, a label too large); `offset` is the byte where the command starts.
struct Remark {
  size_t offset = 0;
  std::string text;  ///< e.g. "^XY: unknown command" or "^GF: 100 bytes declared, 40 given"
};

/// One printed label: a format's picture (repeated ^PQ times as separate labels), or none when
/// the format could not be drawn at all (then `failure` says why).
struct PrintedLabel {
  size_t format = 0;    ///< which ^XA...^XZ format of the input, from 0
  size_t copy = 0;      ///< which copy of it (^PQ), from 0
  Canvas picture;       ///< empty when `failure` is set
  std::string failure;  ///< why no picture was made ("" when there is one)
};

/// What rendering a stream of ZPL gave.
struct Rendering {
  std::vector<PrintedLabel> labels;
  std::vector<Remark> remarks;
};

/// Renders every format in `input` (what a printer received: ZPL commands, other bytes between
/// formats ignored as a printer would). Stored graphics (~DG) live for the whole input. Bounded
/// in memory and time whatever the input says.
Rendering render_zpl(std::string_view input, const PrinterSetup& setup);

}  // namespace sim::render
