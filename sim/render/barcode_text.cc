#include "render/barcode_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <unordered_map>

namespace sim::render {
namespace {

// One character as drawn at one size: its dots, where they sit from the pen, and how far the
// pen moves (26.6 fixed point).
struct CachedGlyph {
  Canvas dots;
  int left = 0;
  int top = 0;
  long advance = 0;
};

// The font, loaded once per thread (FreeType's objects are not shared between threads), and
// the characters drawn so far, so that a label's many lines hint each character once.
class InterpretationFont {
 public:
  InterpretationFont() {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Face(library_, kInterpretationFont, 0, &face_) != 0) face_ = nullptr;
  }
  ~InterpretationFont() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  InterpretationFont(const InterpretationFont&) = delete;
  InterpretationFont& operator=(const InterpretationFont&) = delete;

  bool loaded() const { return face_ != nullptr; }

  // The font's ascent and descent in dots at `size`.
  std::pair<int, int> extent(int size) {
    if (!use_size(size)) return {0, 0};
    return {static_cast<int>(face_->size->metrics.ascender >> 6),
            static_cast<int>(-face_->size->metrics.descender >> 6)};
  }

  // `c` at `size`, drawn once and then remembered.
  const CachedGlyph& glyph(unsigned char c, int size) {
    const std::uint32_t key = (static_cast<std::uint32_t>(size) << 8) | c;
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;
    CachedGlyph drawn;
    // One-bit glyphs from FreeType's fixed-point rasteriser: the same dots on every machine.
    constexpr FT_Int32 kLoad = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (use_size(size) && FT_Load_Char(face_, c, kLoad) == 0) {
      const FT_GlyphSlot slot = face_->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      drawn.dots = Canvas::blank(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          if ((line[column >> 3] >> (7 - (column & 7))) & 1) {
            drawn.dots.mark(static_cast<int>(column), static_cast<int>(row));
          }
        }
      }
      drawn.left = slot->bitmap_left;
      drawn.top = slot->bitmap_top;
      drawn.advance = slot->advance.x;
    }
    return glyphs_.emplace(key, std::move(drawn)).first->second;
  }

 private:
  bool use_size(int size) {
    if (size == size_) return true;
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) != 0) return false;
    size_ = size;
    return true;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int size_ = 0;
  std::unordered_map<std::uint32_t, CachedGlyph> glyphs_;
};

}  // namespace

Canvas draw_interpretation_line(std::string_view text, int pixel_size) {
  thread_local InterpretationFont font;
  if (!font.loaded() || pixel_size <= 0 || pixel_size > 0xffffff) return Canvas{};
  const auto [ascent, descent] = font.extent(pixel_size);
  long advance = 0;  // 26.6 fixed point
  for (unsigned char c : text) advance += font.glyph(c, pixel_size).advance;
  Canvas canvas = Canvas::blank(static_cast<int>((advance + 63) >> 6), ascent + descent);
  long pen = 0;
  for (unsigned char c : text) {
    const CachedGlyph& glyph = font.glyph(c, pixel_size);
    const int x0 = static_cast<int>(pen >> 6) + glyph.left;
    const int y0 = ascent - glyph.top;
    for (int y = 0; y < glyph.dots.height; ++y) {
      for (int x = 0; x < glyph.dots.width; ++x) {
        if (glyph.dots.at(x, y)) canvas.mark(x0 + x, y0 + y);
      }
    }
    pen += glyph.advance;
  }
  return canvas;
}

}  // namespace sim::render
