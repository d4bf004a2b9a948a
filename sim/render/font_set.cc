/*
 * Renders single characters as one-bit glyphs with FreeType and keeps them for reuse. A request
 * goes through the cache, then the library, the face and its pixel size, each set up only when
 * first needed or changed, and finally the rasteriser. Font bytes are shared by the whole process,
 * whereas faces, sizes and cache belong to one FontSet and are guarded by its mutex.
 */
#include "render/font_set.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <mutex>
#include <vector>

namespace sim::render {
namespace {

// A font file's bytes, read once for the process: every FontSet opens its faces from them.
const std::vector<FT_Byte>* font_file(Typeface face) {
  static std::once_flag once;
  static std::vector<FT_Byte> files[2];
  // The first call reads both fonts, whichever was asked for. A file that could not be read leaves
  // its vector empty and is not tried again, so later calls for it return null as well.
  std::call_once(once, [] {
    for (Typeface f : {Typeface::kCondensedBold, Typeface::kMono}) {
      std::ifstream in(typeface_path(f), std::ios::binary);
      files[static_cast<int>(f)].assign(std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>());
    }
  });
  const std::vector<FT_Byte>& bytes = files[static_cast<int>(face)];
  return bytes.empty() ? nullptr : &bytes;
}

// The glyphs kept for reuse, in dots (each counted 64 more for its bookkeeping).
constexpr std::int64_t kCachedDots = 16LL * 1024 * 1024;

}  // namespace

const char* typeface_path(Typeface face) {
  return face == Typeface::kCondensedBold
             ? "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
             : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
}

struct FontSet::Impl {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};
  int sizes[2][2] = {{0, 0}, {0, 0}};  // the pixel size each face is set to
  std::mutex mutex;                    // a face is not to be used by two threads at once
  std::map<std::tuple<int, int, int, char32_t>, Glyph> cache;
  std::int64_t cached_dots = 0;
  // Faces go before the library: FT_Done_FreeType also destroys the faces still open, so closing
  // them afterwards would touch freed memory.
  ~Impl() {
    for (FT_Face face : faces) {
      if (face) FT_Done_Face(face);
    }
    if (library) FT_Done_FreeType(library);
  }
};

FontSet& FontSet::shared() {
  static FontSet fonts;
  return fonts;
}

FontSet::FontSet() : impl_(std::make_unique<Impl>()) {}
FontSet::~FontSet() = default;

bool FontSet::glyph(Typeface face, int width, int height, char32_t code_point, Glyph& out,
                    std::string& error) {
  const int index = static_cast<int>(face);
  // Held to the end, because a face has a single glyph slot and a single current size, which
  // another thread's request would overwrite before the dots are copied.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const auto key = std::make_tuple(index, width, height, code_point);
  if (auto found = impl_->cache.find(key); found != impl_->cache.end()) {
    // The caller gets a copy, so its glyph outlives a later emptying of the cache.
    out = found->second;
    return true;
  }
  if (!impl_->library && FT_Init_FreeType(&impl_->library) != 0) {
    impl_->library = nullptr;
    error = "FreeType could not start";
    return false;
  }
  FT_Face& ft = impl_->faces[index];
  if (!ft) {
    const std::vector<FT_Byte>* bytes = font_file(face);
    if (!bytes || FT_New_Memory_Face(impl_->library, bytes->data(),
                                     static_cast<FT_Long>(bytes->size()), 0, &ft) != 0) {
      ft = nullptr;
      error = std::string("font not readable: ") + typeface_path(face);
      return false;
    }
  }
  // The size is recorded only once FreeType has accepted it, so a refused size is not mistaken for
  // the current one next time.
  if (impl_->sizes[index][0] != width || impl_->sizes[index][1] != height) {
    if (FT_Set_Pixel_Sizes(ft, static_cast<FT_UInt>(width), static_cast<FT_UInt>(height)) != 0) {
      error = "font size refused";
      return false;
    }
    impl_->sizes[index][0] = width;
    impl_->sizes[index][1] = height;
  }
  out = Glyph{};
  // A character that fails to load is no error: the caller gets an empty glyph with no advance,
  // and nothing is cached.
  if (FT_Load_Char(ft, code_point, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return true;
  const FT_GlyphSlot slot = ft->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = slot->advance.x;
  out.dots = Canvas::blank(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows are pitch bytes apart, which may be more than the width needs.
    const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
    for (unsigned col = 0; col < bitmap.width; ++col) {
      // The leftmost dot is the highest bit: column 10 is byte 1, mask 0x20.
      if (line[col / 8] & (0x80 >> (col % 8))) {
        out.dots.mark(static_cast<int>(col), static_cast<int>(row));
      }
    }
  }
  // A 20 x 30 glyph counts as 664. The added 64 makes glyphs without dots, such as a space, count
  // towards the bound too.
  const std::int64_t dots = std::int64_t{out.dots.width} * out.dots.height + 64;
  // The whole cache is dropped at once, with no order of use kept. A glyph larger than the bound
  // is still stored afterwards, on its own.
  if (impl_->cached_dots + dots > kCachedDots) {
    impl_->cache.clear();
    impl_->cached_dots = 0;
  }
  impl_->cache.emplace(key, out);
  impl_->cached_dots += dots;
  return true;
}

}  // namespace sim::render
