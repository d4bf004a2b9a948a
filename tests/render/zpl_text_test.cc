// Text fields: where they land, how large they are, how they turn and wrap, what they decode to.
#include <gtest/gtest.h>

#include <string>

#include "zpl_test_support.h"

namespace {

using sim::render::Canvas;
using zpl_test::black_box;
using zpl_test::black_count;
using zpl_test::Box;
using zpl_test::render_one;

// The rows of `c` holding black dots, as runs [first, last] separated by white rows.
std::vector<std::pair<int, int>> row_bands(const Canvas& c) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < c.height; ++y) {
    bool any = false;
    for (int x = 0; x < c.width && !any; ++x) any = c.at(x, y);
    if (!any) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.emplace_back(y, y);
    }
  }
  return bands;
}

TEST(ZplText, ScalableFontIsAsHighAsAsked) {
  // Capitals and descenders together span nearly the whole height asked, at the field origin.
  for (int height : {20, 50, 120}) {
    const std::string size = std::to_string(height);
    const std::string zpl = "^XA^FO40,60^A0N," + size + "," + size + "^FDHgjpq^FS^XZ";
    const Box b = black_box(render_one(zpl));
    EXPECT_GE(b.height(), height * 85 / 100) << zpl;
    EXPECT_LE(b.height(), height + 1) << zpl;
    EXPECT_GE(b.top, 60) << zpl;
    EXPECT_LE(b.top, 60 + height / 10 + 1) << zpl;
    EXPECT_GE(b.left, 40) << zpl;
    EXPECT_LE(b.left, 40 + height / 10 + 1) << zpl;
  }
}

TEST(ZplText, WidthScalesTheTextAcrossOnly) {
  const Box narrow = black_box(render_one("^XA^FO0,0^A0N,60,30^FDWIDE TEXT^FS^XZ"));
  const Box wide = black_box(render_one("^XA^FO0,0^A0N,60,120^FDWIDE TEXT^FS^XZ"));
  EXPECT_EQ(narrow.height(), wide.height());
  EXPECT_GT(wide.width(), narrow.width() * 35 / 10);
  EXPECT_LT(wide.width(), narrow.width() * 45 / 10);
  // A width not given is the height.
  EXPECT_EQ(render_one("^XA^FO0,0^A0N,60^FDSAME^FS^XZ").dots,
            render_one("^XA^FO0,0^A0N,60,60^FDSAME^FS^XZ").dots);
}

TEST(ZplText, RotationsTurnTheSameDots) {
  const Canvas normal = render_one("^XA^FO100,100^A0N,40,40^FDTurn Me 42^FS^XZ");
  const Box n = black_box(normal);
  for (char r : {'R', 'I', 'B'}) {
    const std::string zpl = std::string("^XA^FO100,100^A0") + r + ",40,40^FDTurn Me 42^FS^XZ";
    const Canvas turned = render_one(zpl);
    const Box t = black_box(turned);
    EXPECT_EQ(black_count(turned), black_count(normal)) << zpl;
    if (r == 'I') {
      EXPECT_EQ(t.width(), n.width()) << zpl;
      EXPECT_EQ(t.height(), n.height()) << zpl;
    } else {
      EXPECT_EQ(t.width(), n.height()) << zpl;  // a quarter turn swaps the box's sides
      EXPECT_EQ(t.height(), n.width()) << zpl;
    }
    // ^FO is the turned field's top left corner.
    EXPECT_GE(t.left, 100) << zpl;
    EXPECT_GE(t.top, 100) << zpl;
    EXPECT_LE(t.left, 100 + 12) << zpl;
    EXPECT_LE(t.top, 100 + 12) << zpl;
  }
}

TEST(ZplText, FieldWideRotationComesFromFwUnlessTheFontSaysOtherwise) {
  const Canvas by_font = render_one("^XA^FO50,50^A0R,30,30^FDABC^FS^XZ");
  EXPECT_EQ(render_one("^XA^FWR^FO50,50^A0,30,30^FDABC^FS^XZ").dots, by_font.dots);
  EXPECT_EQ(render_one("^XA^FWR^FO50,50^A0R,30,30^FDABC^FS^XZ").dots, by_font.dots);
  EXPECT_NE(render_one("^XA^FWR^FO50,50^A0N,30,30^FDABC^FS^XZ").dots, by_font.dots);
}

// ^FT is where the baseline begins; a capital H stands on it, whichever way the text turns.
struct BaselineCase {
  char rotation;
  int left, top, right, bottom;  // the edge of the H that touches the baseline; -1: not checked
};

class ZplBaseline : public ::testing::TestWithParam<BaselineCase> {};

TEST_P(ZplBaseline, CapitalStandsOnTheTypesetPosition) {
  const BaselineCase& k = GetParam();
  const std::string zpl =
      std::string("^XA^FT300,400^A0") + k.rotation + ",50,50^FDHHH^FS^XZ";
  const Box b = black_box(render_one(zpl));
  if (k.left >= 0) {
    EXPECT_EQ(b.left, k.left) << zpl;
  }
  if (k.top >= 0) {
    EXPECT_EQ(b.top, k.top) << zpl;
  }
  if (k.right >= 0) {
    EXPECT_EQ(b.right, k.right) << zpl;
  }
  if (k.bottom >= 0) {
    EXPECT_EQ(b.bottom, k.bottom) << zpl;
  }
  // The text runs from the position in its reading direction.
  switch (k.rotation) {
    case 'N': EXPECT_GE(b.left, 300); EXPECT_LT(b.left, 310); break;
    case 'R': EXPECT_GE(b.top, 400); EXPECT_LT(b.top, 410); break;
    case 'I': EXPECT_LE(b.right, 300); EXPECT_GT(b.right, 290); break;
    case 'B': EXPECT_LE(b.bottom, 400); EXPECT_GT(b.bottom, 390); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rotations, ZplBaseline,
                         ::testing::Values(BaselineCase{'N', -1, -1, -1, 399},
                                           BaselineCase{'R', 301, -1, -1, -1},
                                           BaselineCase{'I', -1, 401, -1, -1},
                                           BaselineCase{'B', -1, -1, 299, -1}));

TEST(ZplText, TypesetAndOriginDifferByTheBaseline) {
  // The same text at ^FO x,y and at ^FT x,y: the same dots, moved up by one baseline.
  const Box at_origin = black_box(render_one("^XA^FO100,300^A0N,50,50^FDHILL^FS^XZ"));
  const Box typeset = black_box(render_one("^XA^FT100,300^A0N,50,50^FDHILL^FS^XZ"));
  EXPECT_EQ(typeset.left, at_origin.left);
  EXPECT_EQ(typeset.width(), at_origin.width());
  EXPECT_EQ(typeset.height(), at_origin.height());
  EXPECT_EQ(typeset.bottom, 299);  // "HILL" stands on the baseline
  EXPECT_GT(at_origin.top - typeset.top, 25);
  EXPECT_LT(at_origin.top - typeset.top, 50);
}

TEST(ZplText, BlockWrapsIntoLinesWithinItsWidth) {
  const char* zpl =
      "^XA^FO50,50^FB300,4,10,L^A0N,30,30^FDThe quick brown fox jumps over the lazy dog "
      "again^FS^XZ";
  const Canvas c = render_one(zpl);
  const Box b = black_box(c);
  EXPECT_GE(b.left, 50);
  EXPECT_LE(b.right, 350);
  const auto bands = row_bands(c);
  ASSERT_GE(bands.size(), 2u);
  ASSERT_LE(bands.size(), 4u);
  // Lines 30 + 10 dots apart.
  for (size_t i = 1; i < bands.size(); ++i) {
    EXPECT_GE(bands[i].first - bands[i - 1].first, 30) << i;
    EXPECT_LE(bands[i].first - bands[i - 1].first, 50) << i;
  }
  // The same text on one line is wider than the block.
  EXPECT_GT(black_box(render_one("^XA^FO50,50^A0N,30,30^FDThe quick brown fox jumps over the "
                                 "lazy dog again^FS^XZ"))
                .width(),
            300);
}

TEST(ZplText, BlockJustifiesEachLine) {
  const auto line = [](char justify) {
    return black_box(render_one(std::string("^XA^FO100,50^FB400,1,0,") + justify +
                                "^A0N,40,40^FDMiddle^FS^XZ"));
  };
  const Box left = line('L');
  const Box centre = line('C');
  const Box right = line('R');
  EXPECT_EQ(left.width(), centre.width());
  EXPECT_EQ(left.width(), right.width());
  EXPECT_LT(left.left, 100 + 5);
  EXPECT_GT(right.right, 500 - 5);
  EXPECT_LE(right.right, 500);
  EXPECT_NEAR((centre.left - 100) - (500 - 1 - centre.right), 0, 4);
}

TEST(ZplText, JustifiedBlockFillsEachLineButTheLast) {
  // Two lines: the first, spread over the block's 500 dots, ends at its right edge; the last
  // stays as a left-justified one is.
  const std::string words = "^A0N,40,40^FDWide words here and then the end^FS^XZ";
  const Canvas justified = render_one("^XA^FO100,50^FB500,2,0,J" + words);
  const Canvas left = render_one("^XA^FO100,50^FB500,2,0,L" + words);
  const auto rows = row_bands(justified);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(row_bands(left), rows);
  const Box first = black_box(justified, 0, rows[0].first, -1, rows[0].second + 1);
  const Box first_left = black_box(left, 0, rows[0].first, -1, rows[0].second + 1);
  EXPECT_LT(first.left, 100 + 5);
  EXPECT_GT(first.right, 600 - 6);
  EXPECT_LE(first.right, 600);
  EXPECT_LT(first_left.right, first.right - 10) << "the left-justified line is shorter";
  for (int y = rows[1].first; y <= rows[1].second; ++y) {
    for (int x = 0; x < justified.width; ++x) {
      ASSERT_EQ(justified.at(x, y), left.at(x, y)) << "the last line differs at " << x << "," << y;
    }
  }
}

TEST(ZplText, LineBreakInBlockStartsANewLine) {
  const Canvas c = render_one("^XA^FO50,50^FB600,3,0^A0N,30,30^FDONE\\&TWO\\&THREE^FS^XZ");
  EXPECT_EQ(row_bands(c).size(), 3u);
}

TEST(ZplText, HexEscapesAndUtf8GiveTheSameCharacters) {
  const Canvas plain = render_one("^XA^FO20,20^A0N,40,40^FDAB_C^FS^XZ");
  EXPECT_EQ(render_one("^XA^FO20,20^A0N,40,40^FH^FD_41_42_5FC^FS^XZ").dots, plain.dots);
  EXPECT_EQ(render_one("^XA^FO20,20^A0N,40,40^FH#^FD#41#42_C^FS^XZ").dots, plain.dots);
  // ^FH holds for its field only.
  EXPECT_NE(render_one("^XA^FO20,20^FH^FS^FO20,20^A0N,40,40^FD_41_42_5FC^FS^XZ").dots, plain.dots);
  // U+00C4 as UTF-8 with ^CI28, as one byte without it.
  const Canvas latin1 = render_one("^XA^FO20,20^A0N,40,40^FD\xC4^FS^XZ");
  EXPECT_EQ(render_one("^XA^CI28^FO20,20^A0N,40,40^FD\xC3\x84^FS^XZ").dots, latin1.dots);
  EXPECT_EQ(render_one("^XA^CI28^FO20,20^A0N,40,40^FH^FD_C3_84^FS^XZ").dots, latin1.dots);
  EXPECT_NE(render_one("^XA^FO20,20^A0N,40,40^FD\xC3\x84^FS^XZ").dots, latin1.dots);
  // A Greek capital only UTF-8 can name is drawn, not dropped.
  EXPECT_GT(black_count(render_one("^XA^CI28^FO20,20^A0N,40,40^FD\xCE\xA9^FS^XZ")), 50);
}

// The bitmap fonts fill cells of their documented size, magnified by whole factors.
struct CellCase {
  char font;
  int height, width;  // the cell at 203 dpi
};

class ZplBitmapFont : public ::testing::TestWithParam<CellCase> {};

TEST_P(ZplBitmapFont, TextFitsItsCellsAndMagnifies) {
  const CellCase& k = GetParam();
  const std::string f(1, k.font);
  const Box one = black_box(render_one("^XA^FO10,10^A" + f + "N^FDMMMMM^FS^XZ"));
  EXPECT_LE(one.right + 1 - 10, 5 * k.width) << f;
  EXPECT_GT(one.right + 1 - 10, 4 * k.width) << f;
  EXPECT_LE(one.bottom + 1 - 10, k.height) << f;
  EXPECT_GT(one.height(), k.height / 2) << f;
  const std::string twice = "^XA^FO10,10^A" + f + "N," + std::to_string(2 * k.height) + "," +
                            std::to_string(2 * k.width) + "^FDMMMMM^FS^XZ";
  const Box two = black_box(render_one(twice));
  EXPECT_LE(two.right + 1 - 10, 10 * k.width) << twice;
  EXPECT_GT(two.right + 1 - 10, 8 * k.width) << twice;
  EXPECT_LE(two.bottom + 1 - 10, 2 * k.height) << twice;
  EXPECT_GT(two.height(), k.height) << twice;
}

INSTANTIATE_TEST_SUITE_P(Cells, ZplBitmapFont,
                         ::testing::Values(CellCase{'A', 9, 5}, CellCase{'B', 11, 7},
                                           CellCase{'C', 18, 10}, CellCase{'D', 18, 10},
                                           CellCase{'E', 28, 15}, CellCase{'F', 26, 13},
                                           CellCase{'G', 60, 40}, CellCase{'H', 21, 13}));

TEST(ZplText, DefaultFontComesFromCf) {
  const Canvas explicit_font = render_one("^XA^FO10,10^A0N,40,40^FDDefault^FS^XZ");
  EXPECT_EQ(render_one("^XA^CF0,40^FO10,10^FDDefault^FS^XZ").dots, explicit_font.dots);
  // Without ^CF: font A, 9 x 5 cells.
  const Box plain = black_box(render_one("^XA^FO10,10^FDMMMM^FS^XZ"));
  EXPECT_LE(plain.height(), 9);
  EXPECT_LE(plain.right + 1 - 10, 20);
}

TEST(ZplText, ReversedTextFlipsTheBoxUnderIt) {
  const Canvas box = render_one("^XA^FO0,0^GB300,80,80^FS^XZ");
  const Canvas text = render_one("^XA^FO10,10^A0N,50,50^FDREV^FS^XZ");
  const Canvas both = render_one("^XA^FO0,0^GB300,80,80^FS^FO10,10^FR^A0N,50,50^FDREV^FS^XZ");
  for (size_t i = 0; i < both.dots.size(); ++i) {
    ASSERT_EQ(both.dots[i], box.dots[i] ^ text.dots[i]) << i;
  }
}

}  // namespace
