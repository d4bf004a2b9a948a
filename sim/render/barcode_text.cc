#include "render/barcode_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace sim::render {
namespace {

// The font, loaded once per thread (FreeType's objects are not shared between threads).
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
  FT_Face face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Copies a one-bit glyph onto the canvas with its origin at (x, baseline).
void blit_glyph(Canvas& canvas, const FT_GlyphSlot glyph, int x, int baseline) {
  const FT_Bitmap& bitmap = glyph->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if ((line[column >> 3] >> (7 - (column & 7))) & 1) {
        canvas.mark(x + glyph->bitmap_left + static_cast<int>(column),
                    baseline - glyph->bitmap_top + static_cast<int>(row));
      }
    }
  }
}

}  // namespace

Canvas draw_interpretation_line(std::string_view text, int pixel_size) {
  thread_local InterpretationFont font;
  FT_Face face = font.face();
  if (!face || pixel_size <= 0 ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return Canvas{};
  }
  // One-bit glyphs from FreeType's fixed-point rasteriser: the same dots on every machine.
  constexpr FT_Int32 kLoad = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
  long advance = 0;  // 26.6 fixed point
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x;
  }
  Canvas canvas = Canvas::blank(static_cast<int>((advance + 63) >> 6), ascent + descent);
  long pen = 0;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, kLoad) != 0) continue;
    blit_glyph(canvas, face->glyph, static_cast<int>(pen >> 6), ascent);
    pen += face->glyph->advance.x;
  }
  return canvas;
}

}  // namespace sim::render
