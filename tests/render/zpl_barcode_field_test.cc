// Barcode commands read into the symbol they ask for, with their documented defaults; the
// drawing itself is checked by the barcode tests.
#include <gtest/gtest.h>

#include <string>

#include "render/barcode_field.h"
#include "render/zpl_params.h"

namespace {

using sim::render::BarcodeDefaults;
using sim::render::BarcodeSpec;
using sim::render::Rotation;
using sim::render::Symbology;

// Takes the parameters as one comma-separated string, the way they stand after the command name in
// a label.
BarcodeSpec spec_of(const std::string& name, const std::string& params,
                    const BarcodeDefaults& defaults = {}) {
  return sim::render::barcode_spec(name, sim::render::split_params(params), defaults);
}

// Empty parameters show that the name alone picks the symbology. BY shares the leading B but sets
// defaults instead of drawing, so it must not count as a barcode command.
TEST(ZplBarcodeField, EachCommandNamesItsSymbology) {
  const std::pair<const char*, Symbology> names[] = {
      {"BC", Symbology::kCode128}, {"B3", Symbology::kCode39},     {"BE", Symbology::kEan13},
      {"BU", Symbology::kUpcA},    {"B2", Symbology::kInterleaved2of5}, {"BQ", Symbology::kQr},
      {"BX", Symbology::kDataMatrix}, {"B7", Symbology::kPdf417},  {"BD", Symbology::kMaxiCode},
      {"B0", Symbology::kAztec}};
  for (const auto& [name, symbology] : names) {
    EXPECT_TRUE(sim::render::is_barcode_command(name)) << name;
    EXPECT_EQ(spec_of(name, "").symbology, symbology) << name;
  }
  EXPECT_FALSE(sim::render::is_barcode_command("BY"));
  EXPECT_FALSE(sim::render::is_barcode_command("B9"));
}

// The defaults are set to distinctive values, so a field that ignored them would show up. In the
// second half the string R,120,N,Y,N,A overrides rotation, height, line, line position and mode,
// in slots one to four and six.
TEST(ZplBarcodeField, ByAndFieldRotationAreTheDefaults) {
  BarcodeDefaults d;
  d.module_width = 3;
  d.wide_to_narrow = 2.5;
  d.height = 77;
  d.rotation = Rotation::kInverted;
  const BarcodeSpec bc = spec_of("BC", "", d);
  EXPECT_EQ(bc.module_width, 3);
  EXPECT_EQ(bc.wide_to_narrow, 2.5);
  EXPECT_EQ(bc.height, 77);
  EXPECT_EQ(bc.rotation, Rotation::kInverted);
  EXPECT_TRUE(bc.interpretation_line);
  EXPECT_FALSE(bc.interpretation_above);
  EXPECT_EQ(bc.mode, 'N');
  // The command's own parameters win.
  const BarcodeSpec given = spec_of("BC", "R,120,N,Y,N,A", d);
  EXPECT_EQ(given.rotation, Rotation::kRotated);
  EXPECT_EQ(given.height, 120);
  EXPECT_FALSE(given.interpretation_line);
  EXPECT_TRUE(given.interpretation_above);
  EXPECT_EQ(given.mode, 'A');
  // Five commas put X in the sixth slot, the mode, and leave those between empty.
  EXPECT_EQ(spec_of("BC", "B,,,,,X", d).mode, 'N');  // an unknown mode is the default
}

// The same slot means different things from one command to the next: the check digit is second for
// B3 but fifth for B2, while height is third for B3 and second for B2.
TEST(ZplBarcodeField, ParametersSitWhereEachCommandPutsThem) {
  const BarcodeSpec code39 = spec_of("B3", "N,Y,90,N,Y");
  EXPECT_TRUE(code39.check_digit);
  EXPECT_EQ(code39.height, 90);
  EXPECT_FALSE(code39.interpretation_line);
  EXPECT_TRUE(code39.interpretation_above);
  EXPECT_TRUE(spec_of("BU", "N,50").check_digit);   // ^BU prints its check digit by default
  EXPECT_FALSE(spec_of("B2", "N,50").check_digit);  // ^B2 adds none by default
  EXPECT_TRUE(spec_of("B2", "N,50,Y,N,Y").check_digit);
  // For B7 the slots after height are security, columns and rows, so 5, 6 and 20 land in that
  // order.
  const BarcodeSpec pdf = spec_of("B7", "N,8,5,6,20");
  EXPECT_EQ(pdf.height, 8);
  EXPECT_EQ(pdf.security, 5);
  EXPECT_EQ(pdf.columns, 6);
  EXPECT_EQ(pdf.rows, 20);
  const BarcodeSpec matrix = spec_of("BX", "N,10,200,18,18");
  EXPECT_EQ(matrix.height, 10);
  EXPECT_EQ(matrix.quality, 200);
  EXPECT_EQ(matrix.columns, 18);
  EXPECT_EQ(matrix.rows, 18);
  // BD has its mode in the first slot, where the other commands here have the rotation; left
  // empty, it gives 2.
  EXPECT_EQ(spec_of("BD", "3").maxicode_mode, 3);
  EXPECT_EQ(spec_of("BD", "").maxicode_mode, 2);
  // The fourth slot of B0, here 23, is kept in the same security field that B7 fills from its
  // third.
  const BarcodeSpec aztec = spec_of("B0", "R,7,N,23");
  EXPECT_EQ(aztec.rotation, Rotation::kRotated);
  EXPECT_EQ(aztec.magnification, 7);
  EXPECT_EQ(aztec.security, 23);
}

// Without a third parameter the module size comes from the resolution, 2 dots at 203 dpi up to 6
// at 600. A given 5 wins at each of the three resolutions, and 99 is cut to 10.
TEST(ZplBarcodeField, QrMagnificationFollowsTheResolution) {
  for (const auto& [dpi, module] : {std::pair{203, 2}, std::pair{300, 3}, std::pair{600, 6}}) {
    BarcodeDefaults d;
    d.dpi = dpi;
    EXPECT_EQ(spec_of("BQ", "N,2", d).magnification, module) << dpi;
    EXPECT_EQ(spec_of("BQ", "N,2,5", d).magnification, 5) << dpi;
  }
  EXPECT_EQ(spec_of("BQ", "N,2,99").magnification, 10);  // at most 10
}

// The resolution is no parameter of the command; it reaches the symbol through the defaults, for a
// matrix code and a linear one alike.
TEST(ZplBarcodeField, TheBarcodeIsDrawnAtThePrintersResolution) {
  for (int dpi : {203, 300, 600}) {
    BarcodeDefaults d;
    d.dpi = dpi;
    EXPECT_EQ(spec_of("BD", "", d).dpi, dpi);
    EXPECT_EQ(spec_of("BC", "", d).dpi, dpi);
  }
}

// Values outside the range move to the nearer bound, 9.9 to 3.0 and 1.0 to 2.0. Empty or
// unreadable text gives the fallback, 2.7 here so that it cannot be mistaken for either bound.
TEST(ZplBarcodeField, RatioIsReadInTenthsWithinTwoAndThree) {
  EXPECT_EQ(sim::render::ratio_param("2.5", 3.0), 2.5);
  EXPECT_EQ(sim::render::ratio_param("2", 3.0), 2.0);
  EXPECT_EQ(sim::render::ratio_param("9.9", 3.0), 3.0);
  EXPECT_EQ(sim::render::ratio_param("1.0", 3.0), 2.0);
  EXPECT_EQ(sim::render::ratio_param("", 2.7), 2.7);
  EXPECT_EQ(sim::render::ratio_param("x", 2.7), 2.7);
}

}  // namespace
