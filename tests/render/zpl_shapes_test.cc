// Boxes, circles, ellipses and diagonals drawn where the format puts them, checked dot by dot.
#include <gtest/gtest.h>

#include <string>

#include "zpl_test_support.h"

namespace {

using sim::render::Canvas;
using zpl_test::black_box;
using zpl_test::black_count;
using zpl_test::render_one;

// Whether every dot of [x0, x1] x [y0, y1] is `value`.
bool all_dots(const Canvas& c, int x0, int y0, int x1, int y1, int value) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (c.at(x, y) != value) return false;
    }
  }
  return true;
}

TEST(ZplShapes, BoxHasItsEdgesExactlyWhereTheFormatPutsThem) {
  const Canvas c = render_one("^XA^FO50,50^GB100,60,3^FS^XZ");
  ASSERT_EQ(c.width, 812);  // 4 x 6 inches at 203 dpi
  ASSERT_EQ(c.height, 1218);
  const zpl_test::Box b = black_box(c);
  EXPECT_EQ(b.left, 50);
  EXPECT_EQ(b.top, 50);
  EXPECT_EQ(b.right, 149);
  EXPECT_EQ(b.bottom, 109);
  EXPECT_TRUE(all_dots(c, 50, 50, 149, 52, 1));    // top border, 3 dots
  EXPECT_TRUE(all_dots(c, 50, 107, 149, 109, 1));  // bottom border
  EXPECT_TRUE(all_dots(c, 50, 50, 52, 109, 1));    // left border
  EXPECT_TRUE(all_dots(c, 147, 50, 149, 109, 1));  // right border
  EXPECT_TRUE(all_dots(c, 53, 53, 146, 106, 0));   // inside stays white
  EXPECT_EQ(black_count(c), 100 * 60 - 94 * 54);
}

// Where a 10 x 10 filled box lands for each way of placing it.
struct Placement {
  const char* zpl;
  int left;
  int top;
};

class ZplPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(ZplPlacement, BoxLandsAtTheComputedPosition) {
  const std::string zpl = std::string("^XA") + GetParam().zpl + "^GB10,10,10^FS^XZ";
  const Canvas c = render_one(zpl);
  const zpl_test::Box b = black_box(c);
  EXPECT_EQ(b.left, GetParam().left) << zpl;
  EXPECT_EQ(b.top, GetParam().top) << zpl;
  EXPECT_EQ(b.width(), 10) << zpl;
  EXPECT_EQ(b.height(), 10) << zpl;
  EXPECT_EQ(black_count(c), 100) << zpl;
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ZplPlacement,
    ::testing::Values(Placement{"^FO0,0", 0, 0}, Placement{"^FO30,40", 30, 40},
                      Placement{"^LH100,200^FO30,40", 130, 240},
                      Placement{"^FT30,40", 30, 30},  // ^FT: the bottom left corner
                      Placement{"^LH5,6^FT30,40", 35, 36},
                      Placement{"^LS10^FO30,40", 20, 40},   // ^LS shifts left
                      Placement{"^LS-10^FO30,40", 40, 40},
                      Placement{"^LT20^FO30,40", 30, 60},   // ^LT moves down
                      Placement{"^LT-20^FO30,40", 30, 20},
                      Placement{"^PON^FO30,40", 30, 40},
                      Placement{"^POI^FO30,40", 812 - 40, 1218 - 50},  // upside down
                      Placement{"^PMY^FO30,40", 812 - 40, 40}));        // mirrored

TEST(ZplShapes, LabelHomeMovesTheFieldsAfterIt) {
  // A later ^LH moves only the fields after it.
  const Canvas c = render_one("^XA^LH100,200^FO30,40^GB10,10,10^FS^LH0,0^FO30,40^GB10,10,10^FS^XZ");
  EXPECT_TRUE(all_dots(c, 130, 240, 139, 249, 1));
  EXPECT_TRUE(all_dots(c, 30, 40, 39, 49, 1));
  EXPECT_EQ(black_count(c), 200);
}

TEST(ZplShapes, FieldReverseFlipsWhatIsUnderIt) {
  const Canvas c = render_one("^XA^FO0,0^GB100,100,100^FS^FO25,25^FR^GB50,50,50^FS"
                              "^FO200,0^FR^GB20,20,20^FS^XZ");
  EXPECT_TRUE(all_dots(c, 25, 25, 74, 74, 0));  // black under it turned white
  EXPECT_TRUE(all_dots(c, 0, 0, 99, 24, 1));
  EXPECT_TRUE(all_dots(c, 200, 0, 219, 19, 1));  // white under it turned black
  EXPECT_EQ(black_count(c), 100 * 100 - 50 * 50 + 400);
}

TEST(ZplShapes, FieldReverseHoldsForOneFieldOnly) {
  const Canvas c = render_one("^XA^FO0,0^GB100,100,100^FS^FO25,25^FR^GB50,50,50^FS"
                              "^FO25,25^GB50,50,50^FS^XZ");
  EXPECT_EQ(black_count(c), 100 * 100);
}

TEST(ZplShapes, LabelReverseFlipsEveryFieldUntilTurnedOff) {
  const Canvas c = render_one("^XA^LRY^FO0,0^GB100,100,100^FS^FO25,25^GB50,50,50^FS^LRN"
                              "^FO0,0^GB10,10,10^FS^XZ");
  EXPECT_TRUE(all_dots(c, 25, 25, 74, 74, 0));
  EXPECT_TRUE(all_dots(c, 0, 0, 9, 9, 1));
  EXPECT_EQ(black_count(c), 100 * 100 - 50 * 50);
}

TEST(ZplShapes, WhiteBoxErases) {
  const Canvas c = render_one("^XA^FO0,0^GB100,100,100^FS^FO10,10^GB20,20,20,W^FS^XZ");
  EXPECT_TRUE(all_dots(c, 10, 10, 29, 29, 0));
  EXPECT_EQ(black_count(c), 100 * 100 - 400);
}

TEST(ZplShapes, ThicknessAloneMakesASquareAndWidthBelowItGrows) {
  // ^GB with only a thickness is a t x t square; a width below the thickness is the thickness.
  EXPECT_EQ(black_count(render_one("^XA^FO0,0^GB,,7^FS^XZ")), 49);
  const Canvas line = render_one("^XA^FO0,0^GB1,50,4^FS^XZ");
  EXPECT_EQ(black_box(line).width(), 4);
  EXPECT_EQ(black_count(line), 4 * 50);
}

TEST(ZplShapes, RoundingCutsTheCornersOnly) {
  const Canvas square = render_one("^XA^FO0,0^GB160,80,80,B,0^FS^XZ");
  const Canvas round = render_one("^XA^FO0,0^GB160,80,80,B,8^FS^XZ");
  EXPECT_EQ(square.at(0, 0), 1);
  EXPECT_EQ(round.at(0, 0), 0);
  EXPECT_EQ(round.at(159, 79), 0);
  EXPECT_EQ(round.at(80, 0), 1);   // the middle of the long side stays
  EXPECT_EQ(round.at(0, 40), 1);   // a radius of half the short side just touches the middle
  const zpl_test::Box b = black_box(round);
  EXPECT_EQ(b.width(), 160);
  EXPECT_EQ(b.height(), 80);
}

// A shape's dots are symmetric about both axes of its box.
bool symmetric(const Canvas& c, const zpl_test::Box& b) {
  for (int y = b.top; y <= b.bottom; ++y) {
    for (int x = b.left; x <= b.right; ++x) {
      const int mx = b.left + b.right - x;
      const int my = b.top + b.bottom - y;
      if (c.at(x, y) != c.at(mx, y) || c.at(x, y) != c.at(x, my)) return false;
    }
  }
  return true;
}

TEST(ZplShapes, CircleFillsItsSquareSymmetricallyWithAHole) {
  const Canvas c = render_one("^XA^FO100,100^GC80,4^FS^XZ");
  const zpl_test::Box b = black_box(c);
  EXPECT_EQ(b.left, 100);
  EXPECT_EQ(b.top, 100);
  EXPECT_EQ(b.width(), 80);
  EXPECT_EQ(b.height(), 80);
  EXPECT_TRUE(symmetric(c, b));
  EXPECT_EQ(c.at(140, 140), 0);  // hollow
  EXPECT_EQ(c.at(100, 100), 0);  // corners outside the circle
  EXPECT_TRUE(all_dots(c, 100, 139, 103, 140, 1));  // the ring is 4 dots thick at its sides
  EXPECT_EQ(c.at(104, 140), 0);
  // A circle as thick as its radius is a disc.
  const Canvas disc = render_one("^XA^FO0,0^GC40,20^FS^XZ");
  EXPECT_EQ(disc.at(20, 20), 1);
  EXPECT_TRUE(symmetric(disc, black_box(disc)));
}

TEST(ZplShapes, EllipseFillsItsBox) {
  const Canvas c = render_one("^XA^FO50,60^GE200,80,3^FS^XZ");
  const zpl_test::Box b = black_box(c);
  EXPECT_EQ(b.left, 50);
  EXPECT_EQ(b.top, 60);
  EXPECT_EQ(b.width(), 200);
  EXPECT_EQ(b.height(), 80);
  EXPECT_TRUE(symmetric(c, b));
  EXPECT_EQ(c.at(150, 100), 0);
  EXPECT_TRUE(all_dots(c, 148, 60, 152, 62, 1));  // 3 dots thick at the top
  EXPECT_EQ(c.at(150, 63), 0);
}

TEST(ZplShapes, DiagonalsLeanTheWayTheyAreAsked) {
  for (const char* lean : {"R", "L", ""}) {
    const std::string zpl = std::string("^XA^FO10,20^GD100,50,5,B,") + lean + "^FS^XZ";
    const Canvas c = render_one(zpl);
    const zpl_test::Box b = black_box(c);
    EXPECT_EQ(b.left, 10) << zpl;
    EXPECT_EQ(b.top, 20) << zpl;
    EXPECT_EQ(b.width(), 100) << zpl;
    EXPECT_EQ(b.height(), 50) << zpl;
    EXPECT_EQ(black_count(c), 5 * 50) << zpl;  // t dots across each row
    const bool right = std::string(lean) != "L";  // R is the default: "/"
    EXPECT_EQ(c.at(109, 20), right ? 1 : 0) << zpl;
    EXPECT_EQ(c.at(10, 69), right ? 1 : 0) << zpl;
    EXPECT_EQ(c.at(10, 20), right ? 0 : 1) << zpl;
    EXPECT_EQ(c.at(109, 69), right ? 0 : 1) << zpl;
  }
}

TEST(ZplShapes, ShapesPastTheEdgeAreClipped) {
  const Canvas c = render_one("^XA^PW100^LL100^FO90,90^GB50,50,50^FS^XZ");
  EXPECT_EQ(c.width, 100);
  EXPECT_EQ(c.height, 100);
  EXPECT_EQ(black_count(c), 100);
}

TEST(ZplShapes, ResolutionSetsTheDefaultLabelSizeAndSetupOverridesIt) {
  sim::render::PrinterSetup setup;
  setup.dpi = 300;
  Canvas c = render_one("^XA^XZ", setup);
  EXPECT_EQ(c.width, 1200);
  EXPECT_EQ(c.height, 1800);
  c = render_one("^XA^PW400^LL300^XZ", setup);
  EXPECT_EQ(c.width, 400);
  EXPECT_EQ(c.height, 300);
  setup.label_width = 500;
  setup.label_length = 200;
  c = render_one("^XA^PW400^LL300^XZ", setup);
  EXPECT_EQ(c.width, 500);
  EXPECT_EQ(c.height, 200);
}

}  // namespace
