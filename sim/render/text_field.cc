/*
 * Turns a text field into an upright picture. The requested font first becomes metrics, either a
 * bitmap font's cell scaled by whole factors or a freely sized proportional face. Drawing then
 * measures the text, wraps it if a block is active, checks size and budget, and places glyph after
 * glyph along a pen. Widths and pen positions are in 1/64 dot and are rounded to whole dots only
 * for the picture's size, the alignment and each glyph's position.
 */
#include "render/text_field.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sim::render {
namespace {

// The bitmap fonts' cells at 203 dpi, height x width in dots.
struct Cell {
  char font;
  int height;
  int width;
};
constexpr Cell kCells[] = {{'A', 9, 5},   {'B', 11, 7},  {'C', 18, 10}, {'D', 18, 10},
                           {'E', 28, 15}, {'F', 26, 13}, {'G', 60, 40}, {'H', 21, 13}};

// The most dots a text picture may hold, as a label canvas.
constexpr std::int64_t kMaxTextDots = 64LL * 1024 * 1024;

// Rounds to the nearest whole magnification: 25 dots asked of a 9-dot cell give (25 + 4) / 9 = 3.
// A size not given yields 0, which the caller must replace.
int nearest_factor(int asked, int base) {
  if (asked <= 0) return 0;
  return std::clamp((asked + base / 2) / base, 1, 10);
}

// A line's characters and its width in 1/64 dot.
struct Line {
  std::u32string text;
  std::int64_t width = 0;
};

// Gives the same advances as the pen in draw_text; if the two differed, wrapped and aligned lines
// would not fit their block. It holds references, so the fonts and metrics must outlive it.
class Measure {
 public:
  Measure(FontSet& fonts, const FontMetrics& m) : fonts_(fonts), m_(m) {}
  bool advance(char32_t c, std::int64_t& out, std::string& error) {
    // In a bitmap font each character takes one full cell, so no glyph needs to be fetched.
    if (m_.cell_width > 0) {
      out = std::int64_t{m_.cell_width} * 64;
      return true;
    }
    Glyph g;
    if (!fonts_.glyph(m_.face, m_.em_width, m_.em_height, c, g, error)) return false;
    out = g.advance;
    return true;
  }
  bool width(const std::u32string& text, std::int64_t& out, std::string& error) {
    out = 0;
    for (char32_t c : text) {
      std::int64_t a = 0;
      if (!advance(c, a, error)) return false;
      out += a;
    }
    return true;
  }

 private:
  FontSet& fonts_;
  const FontMetrics& m_;
};

std::vector<std::u32string> paragraphs(const std::u32string& text) {
  // Starting with one empty paragraph means that empty text still gives a line. A break at the
  // very end likewise adds an empty one, and a backslash without & stays as text.
  std::vector<std::u32string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\\' && i + 1 < text.size() && text[i + 1] == U'&') {
      out.emplace_back();
      ++i;
    } else {
      out.back().push_back(text[i]);
    }
  }
  return out;
}

// Wraps each paragraph at spaces so that each line fits `width` dots (the first line of the
// block, the others `indent` less); a word wider than a line stands alone.
bool wrap(Measure& measure, const std::u32string& text, const TextBlock& block,
          std::vector<Line>& lines, std::string& error) {
  std::int64_t space = 0;
  if (!measure.advance(U' ', space, error)) return false;
  for (const std::u32string& paragraph : paragraphs(text)) {
    Line line;
    size_t i = 0;
    bool any = false;
    // The bound includes the end of the paragraph, so an empty paragraph or a trailing space still
    // yields an empty word. Double spaces survive the same way, as an empty word between them.
    while (i <= paragraph.size()) {
      size_t end = paragraph.find(U' ', i);
      if (end == std::u32string::npos) end = paragraph.size();
      std::u32string word = paragraph.substr(i, end - i);
      std::int64_t w = 0;
      if (!measure.width(word, w, error)) return false;
      const std::int64_t room =
          std::int64_t{block.width - (lines.empty() ? 0 : block.indent)} * 64;
      // The joining space counts towards the fit and is dropped at a break. With 10-dot cells and
      // 100 dots of room, words of 5 and 6 letters need 50 + 10 + 60 = 120 and are split. Without
      // a word on the line yet there is no break, which keeps empty lines from being pushed before
      // an overlong word.
      if (any && line.width + space + w > room) {
        lines.push_back(line);
        line = Line{};
        any = false;
      }
      if (any) {
        line.text.push_back(U' ');
        line.width += space;
      }
      line.text += word;
      line.width += w;
      any = true;
      i = end + 1;
    }
    lines.push_back(line);
  }
  return true;
}

}  // namespace

FontMetrics font_metrics(const FontRequest& request) {
  FontMetrics m;
  for (const Cell& cell : kCells) {
    if (cell.font != request.font) continue;
    // Font D asked for 36 high with no width gets factor 2 both ways: a 36 x 20 cell, an em 33
    // wide and the baseline at 27.
    const int down = std::max(nearest_factor(request.height, cell.height), 1);
    const int across = request.width > 0 ? nearest_factor(request.width, cell.width) : down;
    m.face = Typeface::kMono;
    m.cell_height = cell.height * down;
    m.cell_width = cell.width * across;
    m.em_height = m.cell_height;
    // The monospaced face's advance is 0.602 em: an em this wide fills the cell.
    m.em_width = std::max(m.cell_width * 1000 / 602, 1);
    m.baseline = (m.cell_height * 19 + 12) / 25;
    return m;
  }
  const int height = std::clamp(request.height > 0 ? request.height : 15, 1, kMaxFontDots);
  const int width = std::clamp(request.width > 0 ? request.width : height, 1, kMaxFontDots);
  m.face = Typeface::kCondensedBold;
  m.em_height = height;
  m.em_width = width;
  m.cell_height = height;
  // Capitals reach about 0.73 em above the baseline and descenders 0.24 em below: a baseline at
  // 0.76 of the height keeps both inside the line's height.
  m.baseline = (height * 19 + 12) / 25;
  return m;
}

// Returns "" on success, otherwise the error. `out` is untouched until size and budget have
// passed, but a glyph error or a spent budget later leaves it partly drawn.
std::string draw_text(FontSet& fonts, const FontMetrics& metrics, const std::u32string& text,
                      const TextBlock& block, DrawBudget& budget, UprightText& out) {
  std::string error;
  Measure measure(fonts, metrics);
  std::vector<Line> lines;
  if (block.active) {
    if (!wrap(measure, text, block, lines, error)) return error;
  } else {
    Line line{text, 0};
    if (!measure.width(text, line.width, error)) return error;
    lines.push_back(line);
  }
  const int shown = block.active ? std::max(block.lines, 1) : 1;
  const std::int64_t pitch = std::int64_t{metrics.cell_height} + (block.active ? block.spacing : 0);
  // The last line adds no spacing below it: three lines of 20 dots with spacing 5 take 20 + 2 * 25
  // = 70. Negative spacing can bring this to zero or less, hence the test below.
  const std::int64_t height = metrics.cell_height + pitch * (shown - 1);
  std::int64_t width = block.active ? block.width : (lines[0].width + 63) / 64;
  width = std::max<std::int64_t>(width, 1);
  if (height <= 0 || width * height > kMaxTextDots) {
    return "text field of " + std::to_string(width) + " x " + std::to_string(height) +
           " dots, more than " + std::to_string(kMaxTextDots) + " dots";
  }
  // The whole picture is paid for before it is allocated; each glyph's box is charged again as it
  // is drawn.
  if (!budget.spend(width * height)) return "drawing budget spent";
  out.picture = Canvas::blank(static_cast<int>(width), static_cast<int>(height));
  // The anchor is the baseline of the last line the block allows, even when the text fills fewer
  // lines.
  out.anchor_baseline = static_cast<int>(pitch * (shown - 1) + metrics.baseline);
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    // Lines beyond the block's count all land on its last row, over one another.
    const std::int64_t top = pitch * std::min<std::int64_t>(static_cast<std::int64_t>(n), shown - 1);
    const std::int64_t line_width = (line.width + 63) / 64;
    std::int64_t x = 0;
    if (block.active) {
      if (block.justify == 'C') x = (block.width - line_width) / 2;
      if (block.justify == 'R') x = block.width - line_width;
      if ((block.justify == 'L' || block.justify == 'J') && n > 0) x = block.indent;
    }
    std::int64_t pen = x * 64;
    // Justified (J): each line but the last fills the block, the room left spread over its
    // spaces in whole 64ths of a dot, the first spaces taking the remainder.
    std::int64_t spaces = 0;
    std::int64_t room = 0;
    if (block.active && block.justify == 'J' && n + 1 < lines.size()) {
      spaces = std::count(line.text.begin(), line.text.end(), U' ');
      room = std::max<std::int64_t>((block.width - x) * 64 - line.width, 0);
    }
    std::int64_t spaces_seen = 0;
    for (char32_t c : line.text) {
      if (c == U' ' && spaces > 0) {
        // Room of 10 over 3 spaces adds 4, 3 and 3. The extra comes on top of the space's own
        // advance, and `spaces` is 0 for unjustified lines, which also guards the division.
        pen += room / spaces + (spaces_seen < room % spaces ? 1 : 0);
        ++spaces_seen;
      }
      Glyph g;
      if (!fonts.glyph(metrics.face, metrics.em_width, metrics.em_height, c, g, error)) {
        return error;
      }
      if (!budget.spend(std::int64_t{g.dots.width} * g.dots.height)) return "drawing budget spent";
      // Adding 32 rounds the pen to the nearest dot. The pen itself keeps its fraction, so
      // rounding errors do not add up along the line.
      const std::int64_t gx = (pen + 32) / 64 + g.left;
      const std::int64_t gy = top + metrics.baseline - g.top;
      if (metrics.cell_width > 0) {
        pen += std::int64_t{metrics.cell_width} * 64;
      } else {
        pen += g.advance;
      }
      for (int v = 0; v < g.dots.height; ++v) {
        for (int u = 0; u < g.dots.width; ++u) {
          if (g.dots.at(u, v)) out.picture.mark(static_cast<int>(gx + u), static_cast<int>(gy + v));
        }
      }
    }
  }
  return "";
}

}  // namespace sim::render
