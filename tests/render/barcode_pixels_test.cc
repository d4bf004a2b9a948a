// Barcodes checked on their dots: module widths, element ratios, rotation, reverse, clipping,
// the interpretation line, and data that cannot be encoded drawing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/barcode.h"

namespace sim::render {
namespace {

// The widths of the alternating runs (black first) between the first and last black dot of
// row `y`.
std::vector<int> runs_of_row(const Canvas& canvas, int y) {
  std::vector<int> runs;
  int first = 0;
  while (first < canvas.width && !canvas.at(first, y)) ++first;
  int last = canvas.width - 1;
  while (last >= first && !canvas.at(last, y)) --last;
  for (int x = first; x <= last; ++x) {
    if (x == first || canvas.at(x, y) != canvas.at(x - 1, y)) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

// The same down column `x`.
std::vector<int> runs_of_column(const Canvas& canvas, int x) {
  Canvas turned = Canvas::blank(canvas.height, canvas.width);
  for (int y = 0; y < canvas.height; ++y) {
    if (canvas.at(x, y)) turned.mark(y, 0);
  }
  return runs_of_row(turned, 0);
}

// The smallest rectangle holding every black dot: left, top, width, height (0 wide if none).
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

Box bounding_box(const Canvas& canvas) {
  int left = canvas.width, top = canvas.height, right = -1, bottom = -1;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (!canvas.at(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return Box{};
  return Box{left, top, right - left + 1, bottom - top + 1};
}

void PrintTo(const Box& box, std::ostream* os) {
  *os << box.width << "x" << box.height << " at " << box.x << "," << box.y;
}

BarcodeSpec linear(Symbology symbology, int module_width, int height) {
  BarcodeSpec symbol_spec;
  symbol_spec.symbology = symbology;
  symbol_spec.module_width = module_width;
  symbol_spec.height = height;
  symbol_spec.interpretation_line = false;
  return symbol_spec;
}

// Every bar and space of a code of one-module elements is a whole number of modules, and the
// symbol is exactly its module count wide: Code 128 "ABCDEF" is a start, six characters, a
// check (11 modules each) and a stop (13), EAN-13 and UPC-A 95 modules.
TEST(BarcodePixelsTest, EveryModuleIsExactlyTheModuleWidth) {
  struct Case {
    Symbology symbology;
    const char* data;
    int modules;
  };
  for (const Case& c :
       {Case{Symbology::kCode128, "ABCDEF", 11 * 8 + 13},
        Case{Symbology::kEan13, "590123412345", 95}, Case{Symbology::kUpcA, "03600029145", 95}}) {
    for (int module_width = 1; module_width <= 6; ++module_width) {
      SCOPED_TRACE(::testing::Message() << c.data << " module width " << module_width);
      Canvas canvas = Canvas::blank(1000, 100);
      ASSERT_EQ(
          draw_barcode(canvas, 10, 10, linear(c.symbology, module_width, 40), c.data, false).error,
          "");
      EXPECT_EQ(bounding_box(canvas), (Box{10, 10, c.modules * module_width, 40}));
      const std::vector<int> runs = runs_of_row(canvas, 30);
      EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), module_width);
      for (int run : runs) EXPECT_EQ(run % module_width, 0) << "a run of " << run;
      // The bars are whole: every row of the symbol is the same.
      for (int y = 10; y < 50; ++y) ASSERT_EQ(runs_of_row(canvas, y), runs) << "row " << y;
    }
  }
}

// Code 39 and Interleaved 2 of 5 have narrow and wide elements: every bar and space is one or
// the other, the wide one the ratio times the narrow one, rounded to whole dots.
TEST(BarcodePixelsTest, NarrowAndWideElementsFollowTheRatio) {
  struct Case {
    int narrow;
    double ratio;
    int wide;
  };
  for (const Case& c : {Case{1, 2.0, 2}, Case{1, 3.0, 3}, Case{2, 2.5, 5}, Case{2, 3.0, 6},
                        Case{3, 2.2, 7}, Case{3, 2.5, 8}, Case{4, 2.8, 11}, Case{4, 2.0, 8}}) {
    // Code 39 "AB" is *AB*: four characters of six narrow and three wide elements, and three
    // narrow gaps. 2 of 5 "123456": a start of four narrow, three pairs of digits (four wide,
    // six narrow), a stop of one wide and two narrow.
    struct Symbol {
      Symbology symbology;
      const char* data;
      int width;
    };
    for (const Symbol& s :
         {Symbol{Symbology::kCode39, "AB", 4 * (6 * c.narrow + 3 * c.wide) + 3 * c.narrow},
          Symbol{Symbology::kInterleaved2of5, "123456",
                 4 * c.narrow + 3 * (4 * c.wide + 6 * c.narrow) + c.wide + 2 * c.narrow}}) {
      SCOPED_TRACE(::testing::Message()
                   << s.data << " narrow " << c.narrow << " ratio " << c.ratio);
      BarcodeSpec symbol_spec = linear(s.symbology, c.narrow, 30);
      symbol_spec.wide_to_narrow = c.ratio;
      Canvas canvas = Canvas::blank(600, 50);
      ASSERT_EQ(draw_barcode(canvas, 5, 5, symbol_spec, s.data, false).error, "");
      const std::vector<int> runs = runs_of_row(canvas, 20);
      for (int run : runs) EXPECT_TRUE(run == c.narrow || run == c.wide) << "a run of " << run;
      EXPECT_EQ(std::count(runs.begin(), runs.end(), c.wide) > 0, true);
      EXPECT_EQ(bounding_box(canvas).width, s.width);
    }
  }
}

// Matrix codes: every run across and down is a whole number of modules, and the first row
// starts with a whole finder (QR's is 7 modules, Data Matrix's solid left edge runs the whole
// height).
TEST(BarcodePixelsTest, MatrixModulesAreWholeSquares) {
  for (int size = 2; size <= 5; ++size) {
    SCOPED_TRACE(::testing::Message() << "module " << size);
    BarcodeSpec qr;
    qr.symbology = Symbology::kQr;
    qr.magnification = size;
    BarcodeSpec data_matrix;
    data_matrix.symbology = Symbology::kDataMatrix;
    data_matrix.height = size;
    BarcodeSpec aztec;
    aztec.symbology = Symbology::kAztec;
    aztec.magnification = size;
    BarcodeSpec pdf417;  // module width across, each row `height` dots down
    pdf417.symbology = Symbology::kPdf417;
    pdf417.module_width = size;
    pdf417.height = 3 * size;
    for (const BarcodeSpec& symbol_spec : {qr, data_matrix, aztec, pdf417}) {
      SCOPED_TRACE(::testing::Message() << "symbology " << static_cast<int>(symbol_spec.symbology));
      Canvas canvas = Canvas::blank(800, 800);
      ASSERT_EQ(draw_barcode(canvas, 7, 9, symbol_spec, "Modules 0123456789", false).error, "");
      const Box box = bounding_box(canvas);
      ASSERT_GT(box.width, 0);
      EXPECT_EQ(box.x, 7);
      EXPECT_EQ(box.y, 9);
      const int across =
          symbol_spec.symbology == Symbology::kPdf417 ? symbol_spec.module_width : size;
      const int down = symbol_spec.symbology == Symbology::kPdf417 ? symbol_spec.height : size;
      EXPECT_EQ(box.width % across, 0);
      EXPECT_EQ(box.height % down, 0);
      for (int y = box.y; y < box.y + box.height; ++y) {
        for (int run : runs_of_row(canvas, y)) ASSERT_EQ(run % across, 0) << "row " << y;
      }
      for (int x = box.x; x < box.x + box.width; ++x) {
        for (int run : runs_of_column(canvas, x)) ASSERT_EQ(run % down, 0) << "column " << x;
      }
      if (symbol_spec.symbology == Symbology::kQr) {
        EXPECT_EQ(runs_of_row(canvas, 9).front(), 7 * size);
      }
      if (symbol_spec.symbology == Symbology::kDataMatrix) {
        EXPECT_EQ(runs_of_column(canvas, 7), std::vector<int>{box.height});
      }
    }
  }
}

// A turned symbol keeps its top left corner at the field origin and swaps its sides when
// turned a quarter; its dots are the upright ones turned.
TEST(BarcodePixelsTest, RotationTurnsAboutTheFieldOrigin) {
  for (Symbology symbology : {Symbology::kCode128, Symbology::kQr, Symbology::kPdf417}) {
    BarcodeSpec symbol_spec = linear(symbology, 2, 40);
    Canvas upright = Canvas::blank(500, 500);
    ASSERT_EQ(draw_barcode(upright, 20, 30, symbol_spec, "Turn me", false).error, "");
    const Box box = bounding_box(upright);
    ASSERT_EQ(box.x, 20);
    ASSERT_EQ(box.y, 30);
    for (Rotation rotation : {Rotation::kRotated, Rotation::kInverted, Rotation::kBottomUp}) {
      SCOPED_TRACE(::testing::Message() << "symbology " << static_cast<int>(symbology)
                                        << " rotation " << static_cast<int>(rotation));
      symbol_spec.rotation = rotation;
      Canvas turned = Canvas::blank(500, 500);
      ASSERT_EQ(draw_barcode(turned, 20, 30, symbol_spec, "Turn me", false).error, "");
      const int w = box.width;
      const int h = box.height;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int tx = x, ty = y;
          if (rotation == Rotation::kRotated) tx = h - 1 - y, ty = x;
          if (rotation == Rotation::kInverted) tx = w - 1 - x, ty = h - 1 - y;
          if (rotation == Rotation::kBottomUp) tx = y, ty = w - 1 - x;
          ASSERT_EQ(turned.at(20 + tx, 30 + ty), upright.at(20 + x, 30 + y))
              << "upright dot " << x << "," << y;
        }
      }
      const bool sideways = rotation != Rotation::kInverted;
      EXPECT_EQ(bounding_box(turned).width, sideways ? h : w);
      EXPECT_EQ(bounding_box(turned).height, sideways ? w : h);
    }
  }
}

// Reverse flips the label's dots under the symbol's black ones: on white it draws as usual, on
// black it leaves the symbol white, and drawn twice it leaves the label as it was.
TEST(BarcodePixelsTest, ReverseFlipsTheDotsUnderTheBars) {
  for (Symbology symbology : {Symbology::kCode128, Symbology::kQr, Symbology::kMaxiCode}) {
    SCOPED_TRACE(static_cast<int>(symbology));
    BarcodeSpec symbol_spec = linear(symbology, 3, 60);
    symbol_spec.maxicode_mode = 4;
    Canvas plain = Canvas::blank(400, 300);
    ASSERT_EQ(draw_barcode(plain, 10, 10, symbol_spec, "Reverse", false).error, "");
    Canvas on_white = Canvas::blank(400, 300);
    ASSERT_EQ(draw_barcode(on_white, 10, 10, symbol_spec, "Reverse", true).error, "");
    EXPECT_EQ(on_white.dots, plain.dots);
    Canvas on_black = Canvas::blank(400, 300);
    std::fill(on_black.dots.begin(), on_black.dots.end(), 1);
    ASSERT_EQ(draw_barcode(on_black, 10, 10, symbol_spec, "Reverse", true).error, "");
    for (size_t i = 0; i < plain.dots.size(); ++i) {
      ASSERT_EQ(on_black.dots[i], plain.dots[i] ^ 1) << "dot " << i;
    }
    ASSERT_EQ(draw_barcode(on_black, 10, 10, symbol_spec, "Reverse", true).error, "");
    EXPECT_EQ(std::count(on_black.dots.begin(), on_black.dots.end(), 0), 0);
  }
}

// A symbol that runs off the label keeps the dots that fall on it, exactly where they would be
// on a larger label, wherever it is cut (left, top, right, bottom, or entirely off).
TEST(BarcodePixelsTest, DotsOffTheLabelAreClipped) {
  BarcodeSpec symbol_spec = linear(Symbology::kCode128, 2, 50);
  symbol_spec.interpretation_line = true;
  constexpr int kShift = 400;  // where the small label's corner sits on the large one
  for (Rotation rotation : {Rotation::kNormal, Rotation::kRotated}) {
    symbol_spec.rotation = rotation;
    for (auto [x, y] : {std::pair{-60, 10}, std::pair{10, -30}, std::pair{150, 60},
                        std::pair{-500, 10}, std::pair{10, 900}, std::pair{199, 99}}) {
      SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
      Canvas small = Canvas::blank(200, 100);
      ASSERT_EQ(draw_barcode(small, x, y, symbol_spec, "Clipped 12345", false).error, "");
      Canvas large = Canvas::blank(1200, 1600);
      ASSERT_EQ(
          draw_barcode(large, kShift + x, kShift + y, symbol_spec, "Clipped 12345", false).error,
          "");
      for (int sy = 0; sy < small.height; ++sy) {
        for (int sx = 0; sx < small.width; ++sx) {
          ASSERT_EQ(small.at(sx, sy), large.at(kShift + sx, kShift + sy)) << sx << "," << sy;
        }
      }
    }
  }
}

// Bars taller than any label are cut to what can be seen, not drawn at their full height in
// memory; a matrix symbol too large to draw is refused.
TEST(BarcodePixelsTest, HugeSymbolsStayBounded) {
  Canvas canvas = Canvas::blank(300, 200);
  BarcodeSpec tall = linear(Symbology::kCode128, 2, 2000000000);
  ASSERT_EQ(draw_barcode(canvas, 10, 10, tall, "tall", false).error, "");
  EXPECT_EQ(bounding_box(canvas).height, 190);
  // Tall bars that start far above the label (placed by their bottom edge) still end where
  // they should.
  Canvas above = Canvas::blank(300, 200);
  ASSERT_EQ(
      draw_barcode(above, 10, -1000, linear(Symbology::kCode128, 2, 1100), "tall", false).error,
      "");
  EXPECT_EQ(bounding_box(above).y, 0);
  EXPECT_EQ(bounding_box(above).height, 100);
  // Modules so large that the symbol could not be held (up to sizes whose products overflow).
  for (auto [symbology, size] :
       {std::pair{Symbology::kDataMatrix, 1000000}, std::pair{Symbology::kDataMatrix, 2000000000},
        std::pair{Symbology::kPdf417, 2000000000}}) {
    SCOPED_TRACE(size);
    BarcodeSpec huge;
    huge.symbology = symbology;
    huge.height = size;
    Canvas untouched = Canvas::blank(300, 200);
    EXPECT_NE(draw_barcode(untouched, 0, 0, huge, "huge", false).error.find("too large"),
              std::string::npos);
    EXPECT_EQ(bounding_box(untouched).width, 0);
  }
  // The neighbour that fits is drawn: "huge" needs the 12 x 12 symbol.
  BarcodeSpec large;
  large.symbology = Symbology::kDataMatrix;
  large.height = 150;
  Canvas big = Canvas::blank(2000, 2000);
  EXPECT_EQ(draw_barcode(big, 0, 0, large, "huge", false).error, "");
  EXPECT_EQ(bounding_box(big), (Box{0, 0, 12 * 150, 12 * 150}));
}

// The interpretation line sits under the bars (or over them), a module's width away, and adds
// nothing when it is not asked for.
TEST(BarcodePixelsTest, InterpretationLineBelowOrAbove) {
  for (int module_width : {1, 2, 3}) {
    SCOPED_TRACE(module_width);
    BarcodeSpec symbol_spec = linear(Symbology::kCode128, module_width, 60);
    Canvas bare = Canvas::blank(1000, 300);
    ASSERT_EQ(draw_barcode(bare, 10, 20, symbol_spec, "Line 42", false).error, "");
    const Box bars = bounding_box(bare);
    ASSERT_EQ(bars.height, 60);

    symbol_spec.interpretation_line = true;
    Canvas below = Canvas::blank(1000, 300);
    ASSERT_EQ(draw_barcode(below, 10, 20, symbol_spec, "Line 42", false).error, "");
    const Box with_line = bounding_box(below);
    EXPECT_EQ(with_line.y, 20);
    EXPECT_GT(with_line.height, 60 + module_width);
    for (int y = 20; y < 80; ++y) ASSERT_EQ(runs_of_row(below, y), runs_of_row(bare, 20));
    for (int y = 80; y < 80 + module_width; ++y) EXPECT_TRUE(runs_of_row(below, y).empty());
    // The text lies under the bars, no wider than they are.
    Canvas text = below;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < text.width; ++x) text.dots[static_cast<size_t>(y) * text.width + x] = 0;
    }
    const Box text_box = bounding_box(text);
    EXPECT_GT(text_box.height, 5 * module_width);
    EXPECT_GE(text_box.x, bars.x);
    EXPECT_LE(text_box.x + text_box.width, bars.x + bars.width);

    // Above: the text, a gap, then the bars, which end where the symbol ends.
    symbol_spec.interpretation_above = true;
    Canvas above = Canvas::blank(1000, 300);
    ASSERT_EQ(draw_barcode(above, 10, 20, symbol_spec, "Line 42", false).error, "");
    const Box above_box = bounding_box(above);
    const int bars_top = above_box.y + above_box.height - 60;
    EXPECT_GT(bars_top, 20 + module_width + 5 * module_width);
    for (int y = bars_top; y < bars_top + 60; ++y) {
      ASSERT_EQ(runs_of_row(above, y), runs_of_row(bare, 20)) << "row " << y;
    }
    for (int y = bars_top - module_width; y < bars_top; ++y) {
      EXPECT_TRUE(runs_of_row(above, y).empty()) << "row " << y;
    }
  }
}

// MaxiCode has one size whatever the module width: about 1.11 by 1.06 inches at any resolution.
TEST(BarcodePixelsTest, MaxiCodeHasItsFixedSize) {
  for (int dpi : {203, 300, 600}) {
    SCOPED_TRACE(dpi);
    BarcodeSpec symbol_spec;
    symbol_spec.symbology = Symbology::kMaxiCode;
    symbol_spec.maxicode_mode = 4;
    symbol_spec.dpi = dpi;
    Canvas canvas = Canvas::blank(1000, 1000);
    ASSERT_EQ(draw_barcode(canvas, 0, 0, symbol_spec, "size", false).error, "");
    const Box box = bounding_box(canvas);
    EXPECT_NEAR(box.width * 1000 / dpi, 1110, 35);
    EXPECT_NEAR(box.height * 1000 / dpi, 1060, 35);
  }
}

// Data a symbology cannot hold is refused with the library's reason and draws nothing; the
// same symbology with good data draws.
TEST(BarcodePixelsTest, DataThatCannotBeEncodedDrawsNothing) {
  struct Case {
    Symbology symbology;
    std::string data;
    bool drawn;
    const char* reason;  ///< part of the error when not drawn
  };
  BarcodeSpec symbol_spec;
  const Case cases[] = {
      {Symbology::kEan13, "12345678901A", false, "Invalid character"},
      {Symbology::kEan13, "123456789012", true, ""},
      {Symbology::kEan13, "12345+12", false, "Invalid character"},
      {Symbology::kUpcA, "1234567890X", false, "Invalid character"},
      {Symbology::kUpcA, "12345678901", true, ""},
      {Symbology::kInterleaved2of5, "12AB34", false, "Invalid character"},
      {Symbology::kInterleaved2of5, "123434", true, ""},
      {Symbology::kCode39, "ABC~", false, "Invalid character"},
      {Symbology::kCode128, "", false, "No input data"},
      {Symbology::kCode128, std::string(200, 'a'), false, "too long"},
      // The largest QR (version 40 at level L) holds 7089 digits.
      {Symbology::kQr, "LA," + std::string(7090, '7'), false, "too long"},
      {Symbology::kQr, "LA," + std::string(7089, '7'), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.symbology) << " " << c.data.size() << " bytes");
    symbol_spec.symbology = c.symbology;
    symbol_spec.magnification = 1;
    Canvas canvas = Canvas::blank(800, 400);
    const BarcodeResult result = draw_barcode(canvas, 10, 10, symbol_spec, c.data, false);
    if (c.drawn) {
      EXPECT_EQ(result.error, "");
      EXPECT_GT(bounding_box(canvas).width, 0);
    } else {
      EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
      EXPECT_EQ(bounding_box(canvas).width, 0);
    }
  }
}

}  // namespace
}  // namespace sim::render
