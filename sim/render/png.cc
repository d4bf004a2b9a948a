#include "render/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sim::render {
namespace {

/// libpng's write state, destroyed however the encoding ends.
class PngWriter {
 public:
  PngWriter() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) {
      png_destroy_write_struct(&png_, &info_);
      throw std::runtime_error("cannot start a PNG encoder");
    }
  }
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

void no_flush(png_structp) {}

/// Dots per metre, as pHYs records the resolution: 203 dpi is 7992 (rounded to the nearest).
png_uint_32 dots_per_metre(int dpi) {
  return static_cast<png_uint_32>((static_cast<std::int64_t>(dpi) * 10000 + 127) / 254);
}

/// Row `y` packed into `row`, 8 dots a byte, the first dot in the high bit; a black dot is a 0
/// bit (greyscale: 0 is black), the unused low bits of the last byte white.
void pack_row(const Canvas& canvas, int y, std::vector<png_byte>& row) {
  std::fill(row.begin(), row.end(), png_byte{0xFF});
  const std::uint8_t* dots = canvas.dots.data() + static_cast<size_t>(y) * canvas.width;
  for (int x = 0; x < canvas.width; ++x) {
    if (dots[x] != 0) row[static_cast<size_t>(x) / 8] &= ~(0x80U >> (x % 8));
  }
}

/// Writes the whole file into `out`, `row` holding one packed row; false when libpng failed.
/// It owns nothing itself: libpng's errors come back by longjmp into this frame, so every
/// object with a destructor lives in the caller.
[[gnu::noinline]] bool write_png(png_structp png, png_infop info, const Canvas& canvas, int dpi,
                                 std::string* out, std::vector<png_byte>* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, &append_bytes, &no_flush);
  // Fixed settings, so the bytes depend on the dots alone: one filter, one compression level
  // (zlib's default: level 9 took several times as long for 2 % smaller labels, bench/README.md).
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_compression_strategy(png, 0);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width),
               static_cast<png_uint_32>(canvas.height), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  const png_uint_32 resolution = dots_per_metre(dpi);
  png_set_pHYs(png, info, resolution, resolution, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; ++y) {
    pack_row(canvas, y, *row);
    png_write_row(png, row->data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string encode_png(const Canvas& canvas, int dpi) {
  if (canvas.width <= 0 || canvas.height <= 0) {
    throw std::invalid_argument("a picture needs at least one dot each way");
  }
  std::string out;
  std::vector<png_byte> row((static_cast<size_t>(canvas.width) + 7) / 8);
  PngWriter writer;
  if (!write_png(writer.png(), writer.info(), canvas, dpi, &out, &row)) {
    throw std::runtime_error("PNG encoding failed");
  }
  return out;
}

}  // namespace sim::render
