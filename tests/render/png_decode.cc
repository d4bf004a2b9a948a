/*
 * Turns the bytes of a PNG into a black-and-white canvas plus the few header facts the tests
 * check. decode_file loads a file into memory and passes it to decode, which lets libpng pull the
 * bytes through read_bytes. Errors raised by libpng jump back to the setjmp in decode and become a
 * message in Decoded::error.
 */
#include "png_decode.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace test_png {
namespace {

/// The bytes left to read.
struct Source {
  const std::string* bytes;
  size_t at = 0;
};

// libpng expects exactly size bytes or no return at all. With 10 bytes held and at = 8, a request
// for 4 finds 2 left, and png_error jumps away before anything is copied.
void read_bytes(png_structp png, png_bytep out, png_size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->at < size) png_error(png, "the file ends early");
  source->bytes->copy(reinterpret_cast<char*>(out), size, source->at);
  source->at += size;
}

/// libpng's read state, destroyed however the decoding ends.
struct Reader {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

Decoded decode(const std::string& bytes) {
  Decoded decoded;
  Source source{&bytes};
  Reader reader;
  // Declared ahead of setjmp because a longjmp runs no destructors for objects it jumps over.
  std::vector<png_byte> row;
  std::vector<png_bytep> rows;
  if (reader.info == nullptr) {
    decoded.error = "no PNG reader";
    return decoded;
  }
  if (setjmp(png_jmpbuf(reader.png)) != 0) {
    decoded.error = "not a PNG file libpng reads";
    return decoded;
  }
  png_set_read_fn(reader.png, &source, &read_bytes);
  png_read_info(reader.png, reader.info);
  const png_uint_32 width = png_get_image_width(reader.png, reader.info);
  const png_uint_32 height = png_get_image_height(reader.png, reader.info);
  // Depth and colour type are taken before the conversions below, so they describe the file and
  // not the 8-bit samples read from it.
  decoded.bit_depth = png_get_bit_depth(reader.png, reader.info);
  decoded.grey = png_get_color_type(reader.png, reader.info) == PNG_COLOR_TYPE_GRAY;
  png_uint_32 x_res = 0, y_res = 0;
  int unit = 0;
  // Without the metre unit, pHYs gives just a pixel aspect ratio, so the resolution stays 0.
  if (png_get_pHYs(reader.png, reader.info, &x_res, &y_res, &unit) != 0 &&
      unit == PNG_RESOLUTION_METER) {
    decoded.dots_per_metre_x = x_res;
    decoded.dots_per_metre_y = y_res;
  }
  if (width > 100000 || height > 100000) {
    decoded.error = "larger than any label";
    return decoded;
  }
  // Whatever the file's form, read 8-bit grey samples.
  png_set_expand(reader.png);
  png_set_strip_16(reader.png);
  png_set_strip_alpha(reader.png);
  png_set_rgb_to_gray_fixed(reader.png, 1, -1, -1);
  // Must follow the conversions and precede png_get_rowbytes, which then gives the converted row
  // size: one byte per dot, as the indexing below relies on.
  png_read_update_info(reader.png, reader.info);
  const size_t stride = png_get_rowbytes(reader.png, reader.info);
  row.resize(stride * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = row.data() + y * stride;
  png_read_image(reader.png, rows.data());
  decoded.picture =
      sim::render::Canvas::blank(static_cast<int>(width), static_cast<int>(height));
  for (png_uint_32 y = 0; y < height; ++y) {
    for (png_uint_32 x = 0; x < width; ++x) {
      // The cut is at mid-grey: 127 becomes a black dot, 128 stays white.
      if (rows[y][x] < 128) decoded.picture.mark(static_cast<int>(x), static_cast<int>(y));
    }
  }
  return decoded;
}

Decoded decode_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Decoded missing;
    missing.error = "cannot open " + path;
    return missing;
  }
  return decode(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace test_png
