#pragma once

#include <string>

#include "render/canvas.h"
#include "render/draw_budget.h"
#include "render/font_set.h"

// A text field drawn upright: one line, or a ^FB block of lines.
namespace sim::render {

/// The most dots to the em a font is drawn at (a 5 inch character at 600 dpi); larger sizes are
/// drawn at this one.
inline constexpr int kMaxFontDots = 3000;

/// The font a field asks for: ^A's or ^CF's font name and size; 0 for a size not given.
struct FontRequest {
  char font = 'A';  ///< '0' the scalable font, 'A'-'H' the bitmap fonts
  int height = 0;   ///< dots
  int width = 0;    ///< dots
};

/// How the font is drawn: a typeface at an em size, in cells of fixed width or proportionally.
struct FontMetrics {
  Typeface face = Typeface::kCondensedBold;
  int em_width = 0;    ///< dots across the em
  int em_height = 0;   ///< dots down the em
  int cell_width = 0;  ///< the advance of every character; 0: each glyph's own advance
  int cell_height = 0; ///< a line's height
  int baseline = 0;    ///< from a line's top to its baseline
};

/// The metrics of a font: the scalable font at its height and width (the width the height when
/// not given); a bitmap font at its cell size (at 203 dpi: A 9x5, B 11x7, C and D 18x10, E 28x15,
/// F 26x13, G 60x40, H 21x13, height x width) magnified by the whole factor nearest to the size
/// asked, 1 to 10 (across as down when no width is given).
FontMetrics font_metrics(const FontRequest& request);

/// A ^FB block: lines wrapped at spaces to `width` dots, at most `lines` of them (more text is
/// printed over the last line, as a printer does), `spacing` dots between lines, justified L, C,
/// R or J (each line but the last spread to the width), lines after the first indented by
/// `indent` dots; "\&" in the data breaks a line.
struct TextBlock {
  bool active = false;
  int width = 0;
  int lines = 1;
  int spacing = 0;
  char justify = 'L';
  int indent = 0;
};

/// A field's text drawn upright, and the baseline a ^FT position stands for (the last line's).
struct UprightText {
  Canvas picture;
  int anchor_baseline = 0;
};

/// Draws `text` upright; "" on success, else why not (the picture too large, the font missing,
/// the budget spent).
std::string draw_text(FontSet& fonts, const FontMetrics& metrics, const std::u32string& text,
                      const TextBlock& block, DrawBudget& budget, UprightText& out);

}  // namespace sim::render
