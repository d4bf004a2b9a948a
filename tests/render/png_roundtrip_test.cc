// The pictures' PNG files decode, with libpng itself, to the very dots drawn, with the resolution
// recorded, and carry nothing that changes from one run to the next.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "png_decode.h"
#include "render/canvas.h"
#include "render/png.h"

namespace {

using sim::render::Canvas;

/// A canvas whose dots follow no simple pattern, the same on every run.
Canvas scattered(int width, int height, std::uint32_t seed) {
  Canvas canvas = Canvas::blank(width, height);
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525U + 1013904223U;
      if ((state >> 29) & 1U) canvas.mark(x, y);
    }
  }
  return canvas;
}

TEST(PngEncoding, DecodesToEveryDotDrawn) {
  // Widths around a byte's eight dots, and a label's width.
  const struct {
    int width, height;
  } kSizes[] = {{1, 1}, {7, 3}, {8, 2}, {9, 5}, {15, 4}, {17, 17}, {63, 9}, {812, 40}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    for (const Canvas& drawn :
         {scattered(size.width, size.height, 7), Canvas::blank(size.width, size.height)}) {
      const test_png::Decoded decoded = test_png::decode(sim::render::encode_png(drawn, 203));
      ASSERT_TRUE(decoded.error.empty()) << decoded.error;
      EXPECT_EQ(decoded.bit_depth, 1);
      EXPECT_TRUE(decoded.grey);
      ASSERT_EQ(decoded.picture.width, drawn.width);
      ASSERT_EQ(decoded.picture.height, drawn.height);
      EXPECT_EQ(decoded.picture.dots, drawn.dots);
    }
  }
}

TEST(PngEncoding, AllBlackStaysBlack) {
  Canvas black = Canvas::blank(13, 3);
  for (auto& dot : black.dots) dot = 1;
  const test_png::Decoded decoded = test_png::decode(sim::render::encode_png(black, 203));
  ASSERT_TRUE(decoded.error.empty()) << decoded.error;
  EXPECT_EQ(decoded.picture.dots, black.dots);
}

TEST(PngEncoding, RecordsThePrintersResolution) {
  // pHYs is in dots per metre: dpi / 0.0254, rounded.
  const struct {
    int dpi;
    unsigned per_metre;
  } kResolutions[] = {{203, 7992}, {300, 11811}, {600, 23622}};
  for (const auto& resolution : kResolutions) {
    const test_png::Decoded decoded =
        test_png::decode(sim::render::encode_png(scattered(10, 10, 3), resolution.dpi));
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_EQ(decoded.dots_per_metre_x, resolution.per_metre) << resolution.dpi;
    EXPECT_EQ(decoded.dots_per_metre_y, resolution.per_metre) << resolution.dpi;
  }
}

TEST(PngEncoding, NoTimeStampAndTheSameBytesForTheSameDots) {
  const std::string first = sim::render::encode_png(scattered(100, 50, 11), 300);
  EXPECT_EQ(first.find("tIME"), std::string::npos);
  EXPECT_EQ(sim::render::encode_png(scattered(100, 50, 11), 300), first);
  EXPECT_NE(sim::render::encode_png(scattered(100, 50, 12), 300), first);
}

}  // namespace
