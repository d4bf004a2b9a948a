#pragma once

#include <string>

#include "render/canvas.h"

// Reading the renderer's PNG files back in tests, with libpng.
namespace test_png {

/// What a PNG file holds, as the tests judge it.
struct Decoded {
  std::string error;                 ///< why it could not be read ("" when it could)
  int bit_depth = 0;                 ///< bits per sample
  bool grey = false;                 ///< a greyscale picture without alpha
  unsigned dots_per_metre_x = 0;     ///< pHYs, 0 when absent
  unsigned dots_per_metre_y = 0;
  sim::render::Canvas picture;       ///< 1 where a dot is black (darker than mid-grey)
};

/// Decodes `bytes`, a whole PNG file.
Decoded decode(const std::string& bytes);

/// Decodes the PNG file at `path`.
Decoded decode_file(const std::string& path);

}  // namespace test_png
