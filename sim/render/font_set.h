#pragma once

#include <memory>
#include <string>

#include "render/canvas.h"

// The typefaces the renderer draws text with, through FreeType. The scalable font ^A0 is drawn
// with DejaVu Sans Condensed Bold, a free condensed bold sans-serif close in shape to a label
// printer's; the bitmap fonts ^AA-^AH with DejaVu Sans Mono Bold scaled to their cells.
namespace sim::render {

/// Which typeface.
enum class Typeface { kCondensedBold, kMono };

/// The file each typeface is read from (Debian's fonts-dejavu-core and fonts-dejavu-extra).
const char* typeface_path(Typeface face);

/// One glyph drawn in one dot per pixel, placed relative to the pen on the baseline.
struct Glyph {
  Canvas dots;       ///< black where the glyph is
  int left = 0;      ///< from the pen to the bitmap's left edge, dots
  int top = 0;       ///< from the baseline up to the bitmap's top row, dots
  long advance = 0;  ///< how far the pen moves, in 1/64 dot
};

/// FreeType, the faces it opened and the glyphs it drew (kept up to 16 Mdots, then forgotten).
/// Glyphs are rendered monochrome by FreeType's fixed-point rasteriser, so that the same text
/// gives the same dots on every architecture. Safe to use from several threads.
class FontSet {
 public:
  /// The process's font set, shared by every rendering so that glyphs are drawn once.
  static FontSet& shared();
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  /// Draws `code_point` in `face`, `width` x `height` dots to the em; false with `error` set when
  /// the typeface's file cannot be read. A code point the face lacks gives its missing glyph.
  bool glyph(Typeface face, int width, int height, char32_t code_point, Glyph& out,
             std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim::render
