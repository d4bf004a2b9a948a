#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"
#include "render/zpl_render.h"

// Helpers of the ZPL renderer's tests: one label rendered, and where its black dots are.
namespace zpl_test {

/// The smallest rectangle holding every black dot of a region; empty when there is none.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  ///< inclusive
  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

/// The bounding box of the black dots of `c` inside [x0, x1) x [y0, y1) (the whole canvas by
/// default).
inline Box black_box(const sim::render::Canvas& c, int x0 = 0, int y0 = 0, int x1 = -1,
                     int y1 = -1) {
  if (x1 < 0) x1 = c.width;
  if (y1 < 0) y1 = c.height;
  Box b{x1, y1, -1, -1};
  for (int y = std::max(y0, 0); y < std::min(y1, c.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, c.width); ++x) {
      if (!c.at(x, y)) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  }
  if (b.right < 0) return Box{};
  return b;
}

/// How many dots of `c` are black.
inline long black_count(const sim::render::Canvas& c) {
  return static_cast<long>(std::count(c.dots.begin(), c.dots.end(), 1));
}

/// Renders `zpl`, which must give exactly one label with a picture, and returns that picture.
inline sim::render::Canvas render_one(std::string_view zpl,
                                      const sim::render::PrinterSetup& setup = {}) {
  sim::render::Rendering r = sim::render::render_zpl(zpl, setup);
  EXPECT_EQ(r.labels.size(), 1u) << zpl;
  if (r.labels.size() != 1) return {};
  EXPECT_EQ(r.labels[0].failure, "") << zpl;
  for (const sim::render::Remark& remark : r.remarks) {
    ADD_FAILURE() << "remark at " << remark.offset << ": " << remark.text;
  }
  return r.labels[0].picture;
}

/// Writes `c` as a plain PBM file (black dots 1), which tesseract and image viewers read.
inline void write_pbm(const sim::render::Canvas& c, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << c.width << " " << c.height << "\n";
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; x += 8) {
      unsigned char byte = 0;
      for (int bit = 0; bit < 8 && x + bit < c.width; ++bit) {
        if (c.at(x + bit, y)) byte |= static_cast<unsigned char>(0x80 >> bit);
      }
      out.put(static_cast<char>(byte));
    }
  }
}

/// `bytes` in base64 with padding, written apart from the renderer's decoder.
inline std::string base64(const std::vector<std::uint8_t>& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) out.push_back(table[(v >> k) & 63]);
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = bytes[i] << 16;
    out += std::string{table[v >> 18], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8;
    out += std::string{table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace zpl_test
