#pragma once

#include <string>

#include "render/canvas.h"

// The picture files a simulated printer writes.
namespace sim::render {

/// The canvas as a one-bit greyscale PNG (black dots black), `dpi` recorded in its pHYs chunk;
/// the same canvas gives the same bytes on every run and architecture (no time stamp).
std::string encode_png(const Canvas& canvas, int dpi);

}  // namespace sim::render
