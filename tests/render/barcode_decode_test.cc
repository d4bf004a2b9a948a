// Every symbology drawn and read back by the independent decoders: what they read is the field
// data (with what the symbology itself adds: a check digit, a padding zero).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "barcode_test_support.h"
#include "render/barcode.h"

namespace sim::render {
namespace {

using barcode_test::Decoded;

// One symbol to draw, and what each decoder must read from it ("" for a decoder that does not
// read the symbology).
struct DecodeCase {
  // Becomes the last part of the test's name through case_name, so it must be unique within its
  // table and hold only letters, digits and underscores, as GoogleTest demands of parameter names.
  const char* name;
  // The rotation in here has no effect: check() overwrites it with the one the test asks for.
  BarcodeSpec symbol_spec;
  std::string data;
  // An empty text means that zbarimg is not run at all, not that it is expected to read nothing.
  std::string zbar;   ///< what zbarimg reads ("" when it does not read this symbology)
  std::string zxing;  ///< what ZXingReader reads
  const char* zxing_format;
  // Last and defaulted, so that a table row can leave it out; the MaxiCode row of kRotationCases
  // sets it.
  bool upright_only = false;  ///< the decoder reads it only upright: turned back before reading
};

// The height of 80 is the bar height of a linear code, but Data Matrix takes the same field as the
// side of one module and PDF417 as the height of one row. Rows for larger symbols of those two
// therefore set a smaller height.
BarcodeSpec spec_of(Symbology symbology) {
  BarcodeSpec symbol_spec;
  symbol_spec.symbology = symbology;
  symbol_spec.height = 80;
  return symbol_spec;
}

// Works on its own copy and returns it, so a row can adjust one or two fields inside the table's
// initializer. `change` is a plain function pointer: a lambda passed here cannot capture anything.
BarcodeSpec with(BarcodeSpec symbol_spec, void (*change)(BarcodeSpec&)) {
  change(symbol_spec);
  return symbol_spec;
}

// The picture turned back from `rotation` to upright (for a decoder that reads only upright
// symbols), worked out here independently of the drawing.
Canvas turned_back(const Canvas& q, Rotation rotation) {
  // A quarter turn swaps the sides, so the upright picture takes its width from the turned one's
  // height.
  const bool sideways = rotation == Rotation::kRotated || rotation == Rotation::kBottomUp;
  Canvas p = Canvas::blank(sideways ? q.height : q.width, sideways ? q.width : q.height);
  // Walks the dots of the upright picture and looks up where each one came from, so every target
  // dot is decided exactly once. For an upright picture 3 wide and 2 high, the turned one is 2
  // wide and 3 high after a quarter turn.
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      bool dark = false;
      switch (rotation) {
        case Rotation::kNormal:
          dark = q.at(x, y);
          break;
        case Rotation::kRotated:
          // Upright (x, y) was drawn at (upright height - 1 - y, x), and the upright height is
          // q.width. In the 3 by 2 example, (0, 0) is read from (1, 0) and (2, 1) from (0, 2).
          dark = q.at(q.width - 1 - y, x);
          break;
        case Rotation::kInverted:
          dark = q.at(q.width - 1 - x, q.height - 1 - y);
          break;
        case Rotation::kBottomUp:
          // The opposite quarter turn: in the 3 by 2 example, (0, 0) is read from (0, 2) and (2,
          // 1) from (1, 0).
          dark = q.at(y, q.height - 1 - x);
          break;
      }
      if (dark) p.mark(x, y);
    }
  }
  return p;
}

// The symbol drawn on a large label, then cut out with a quiet zone of `margin` white dots on
// every side.
Canvas drawn_alone(const BarcodeSpec& symbol_spec, const std::string& data, std::string& error) {
  // Dots past the label's edge are clipped without an error, so the label must hold the largest
  // symbol drawn here. From the origin at 100 there are 2300 dots to the right and below. The 116
  // digits of code128_longest_digits need 60 characters of 11 modules (start, 58 pairs, check) and
  // a stop of 13, which is 673 modules: 2019 dots at 3 dots a module. A Data Matrix at spec_of's
  // height of 80 fits up to 28 modules a side.
  constexpr int kSize = 2400;
  constexpr int kOrigin = 100;
  constexpr int kMargin = 40;
  Canvas label = Canvas::blank(kSize, kSize);
  error = draw_barcode(label, kOrigin, kOrigin, symbol_spec, data, false).error;
  // Start values beyond every possible dot, so that the first black dot sets all four edges; right
  // stays -1 when the label is blank.
  int left = kSize, top = kSize, right = -1, bottom = -1;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!label.at(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // A refused symbol leaves the label blank. Without this return the width below would come to -1
  // - 2400 + 1 + 80, a negative size. The caller sees a canvas of width 0 and the reason in
  // `error`.
  if (right < 0) return Canvas{};
  // Both edges are black dots, hence the + 1: a symbol from 100 to 289 is 190 dots wide and its
  // picture 270. The margin is the same on all sides, so turned_back keeps the quiet zone whole.
  Canvas out = Canvas::blank(right - left + 1 + 2 * kMargin, bottom - top + 1 + 2 * kMargin);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (label.at(x, y)) out.mark(x - left + kMargin, y - top + kMargin);
    }
  }
  return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

// Serves the parameterized tests and also the plain TEST_F below, which has no parameter. For that
// reason check() takes its case as an argument, and GetParam() is called only in TEST_P bodies.
class BarcodeDecodeTest : public ::testing::TestWithParam<DecodeCase> {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so the bodies can rely on
  // both programs and the folder. A missing decoder fails the test instead of skipping it.
  void SetUp() override {
    zbarimg_ = barcode_test::find_program("zbarimg");
    zxing_ = barcode_test::find_program("ZXingReader");
    ASSERT_FALSE(zbarimg_.empty())
        << "zbarimg (zbar-tools) is not installed: run scripts/install-deps test";
    ASSERT_FALSE(zxing_.empty())
        << "ZXingReader (zxing-cpp-tools) is not installed: run scripts/install-deps test";
    ASSERT_FALSE(folder_.path().empty()) << "no temporary folder";
  }

  // Draws the case turned by `rotation` and checks what both decoders read.
  void check(const DecodeCase& c, Rotation rotation) {
    // A copy, because the case is shared by the tests of all three turns.
    BarcodeSpec symbol_spec = c.symbol_spec;
    symbol_spec.rotation = rotation;
    std::string error;
    const Canvas drawn = drawn_alone(symbol_spec, c.data, error);
    // Checked before the width, so that a refused symbol reports the library's reason and not just
    // "nothing drawn". A failing ASSERT leaves only check(), not the test that called it; each
    // caller has check() as its last statement.
    ASSERT_EQ(error, "");
    ASSERT_GT(drawn.width, 0) << "nothing drawn";
    // The symbol is still drawn turned; only its picture is turned back, by arithmetic that does
    // not depend on the drawing code. A wrong rotation in the drawing thus still shows up as a
    // misread.
    const Canvas picture = c.upright_only ? turned_back(drawn, rotation) : drawn;
    if (!c.zbar.empty()) {
      const Decoded zbar = barcode_test::decode_with_zbar(zbarimg_, picture, folder_.path());
      ASSERT_EQ(zbar.error, "");
      // Compares the whole list: a second symbol read from the same picture fails just as a wrong
      // text does.
      EXPECT_EQ(zbar.texts, std::vector<std::string>{c.zbar}) << "zbarimg";
    }
    if (!c.zxing.empty()) {
      const Decoded zxing =
          barcode_test::decode_with_zxing(zxing_, c.zxing_format, picture, folder_.path());
      ASSERT_EQ(zxing.error, "");
      EXPECT_EQ(zxing.texts, std::vector<std::string>{c.zxing}) << "ZXingReader";
    }
  }

  // GoogleTest builds a new fixture for each test, so the two paths are looked up and the folder
  // object is made anew every time.
  std::string zbarimg_;
  std::string zxing_;
  barcode_test::ScratchFolder folder_;
};

// A case turned one way.
class BarcodeRotationTest : public BarcodeDecodeTest {};

TEST_P(BarcodeDecodeTest, BothDecodersReadTheFieldData) {
  check(GetParam(), Rotation::kNormal);
}

// This and kDigits30 are built at start-up in the order they are written, so both must stay above
// the tables that copy them. The text has 172 characters; its first 59 end with the space after
// "THE", so the decoders must also keep a trailing space.
const std::string kLongText =
    "The quick brown fox jumps over the lazy dog 0123456789 THE QUICK BROWN FOX JUMPS OVER THE "
    "LAZY DOG, again and again: the quick brown fox jumps over the lazy dog 9876543210.";
// An even count, so Interleaved 2 of 5, which encodes digits in pairs, adds no leading zero and
// the text read equals the data.
const std::string kDigits30 = "123456789012345678901234567890";

// Expected texts include what is added on the way. Code 39 "ABC" has values 10 + 11 + 12 = 33,
// which is X. Interleaved 2 of 5 "1234567" weighs its digits 3 and 1 in turn from the right,
// giving 60 and so check digit 0. The case mode fills "001234567" with zeros on the right to 19
// digits before adding its check digit, also 0. EAN-13 fills "12345" on the left instead, and its
// sum of 33 gives 7.
const DecodeCase kCases[] = {
    {"code128_text", spec_of(Symbology::kCode128), "Hello, World 123", "Hello, World 123",
     "Hello, World 123", "Code128"},
    {"code128_digits_only", spec_of(Symbology::kCode128), kDigits30, kDigits30, kDigits30,
     "Code128"},
    {"code128_one_character", spec_of(Symbology::kCode128), "x", "x", "x", "Code128"},
    {"code128_start_code_dropped", spec_of(Symbology::kCode128), ">;1234567890", "1234567890",
     "1234567890", "Code128"},
    // The longest the library takes: 60 symbol characters, one letter or two digits each.
    {"code128_longest_text", spec_of(Symbology::kCode128), kLongText.substr(0, 59),
     kLongText.substr(0, 59), kLongText.substr(0, 59), "Code128"},
    {"code128_longest_digits", spec_of(Symbology::kCode128),
     kDigits30 + kDigits30 + kDigits30 + kDigits30.substr(0, 26),
     kDigits30 + kDigits30 + kDigits30 + kDigits30.substr(0, 26),
     kDigits30 + kDigits30 + kDigits30 + kDigits30.substr(0, 26), "Code128"},
    {"code128_automatic_mode",
     with(spec_of(Symbology::kCode128), [](BarcodeSpec& s) { s.mode = 'A'; }), "ABC123abc456",
     "ABC123abc456", "ABC123abc456", "Code128"},
    {"code128_ucc_case_mode",
     with(spec_of(Symbology::kCode128), [](BarcodeSpec& s) { s.mode = 'U'; }),
     "0012345678901234567", "00123456789012345675", "00123456789012345675", "Code128"},
    {"code128_ucc_case_mode_padded",
     with(spec_of(Symbology::kCode128), [](BarcodeSpec& s) { s.mode = 'U'; }), "001234567",
     "00123456700000000000", "00123456700000000000", "Code128"},
    {"code128_gs1", with(spec_of(Symbology::kCode128), [](BarcodeSpec& s) { s.mode = 'D'; }),
     "(01)12345678901231", "0112345678901231", "0112345678901231", "Code128"},
    {"code128_gs1_check_digit_added",
     with(spec_of(Symbology::kCode128), [](BarcodeSpec& s) { s.mode = 'D'; }),
     "(01)1234567890123(10)LOT 7",
     "0112345678901231"
     "10LOT7",
     "0112345678901231"
     "10LOT7",
     "Code128"},
    {"code39_text", spec_of(Symbology::kCode39), "CODE39 TEST", "CODE39 TEST", "CODE39 TEST",
     "Code39"},
    {"code39_every_symbol", spec_of(Symbology::kCode39), "-. $/+%0123456789", "-. $/+%0123456789",
     "-. $/+%0123456789", "Code39"},
    {"code39_check_digit",
     with(spec_of(Symbology::kCode39), [](BarcodeSpec& s) { s.check_digit = true; }), "ABC", "ABCX",
     "ABCX", "Code39"},
    {"code39_narrow_ratio",
     with(spec_of(Symbology::kCode39), [](BarcodeSpec& s) { s.wide_to_narrow = 2.0; }), "RATIO2",
     "RATIO2", "RATIO2", "Code39"},
    {"ean13", spec_of(Symbology::kEan13), "123456789012", "1234567890128", "1234567890128",
     "EAN-13"},
    {"ean13_nines", spec_of(Symbology::kEan13), "999999999999", "9999999999994", "9999999999994",
     "EAN-13"},
    // An EAN-13 that starts with 0 is a UPC-A, which zbarimg (reading UPC-A as such) says.
    {"ean13_short_padded", spec_of(Symbology::kEan13), "12345", "000000123457", "0000000123457",
     "EAN-13"},
    {"upca", spec_of(Symbology::kUpcA), "01234567890", "012345678905", "012345678905", "UPC-A"},
    {"upca_other", spec_of(Symbology::kUpcA), "12345678901", "123456789012", "123456789012",
     "UPC-A"},
    {"upca_zeros", spec_of(Symbology::kUpcA), "00000000000", "000000000000", "000000000000",
     "UPC-A"},
    {"i2of5_even", spec_of(Symbology::kInterleaved2of5), "123456", "123456", "123456", "ITF"},
    {"i2of5_odd_padded", spec_of(Symbology::kInterleaved2of5), "1234567", "01234567", "01234567",
     "ITF"},
    {"i2of5_check_digit",
     with(spec_of(Symbology::kInterleaved2of5), [](BarcodeSpec& s) { s.check_digit = true; }),
     "1234567", "12345670", "12345670", "ITF"},
    {"i2of5_long", spec_of(Symbology::kInterleaved2of5), kDigits30, kDigits30, kDigits30, "ITF"},
    {"qr_automatic", spec_of(Symbology::kQr), "QA,Hello QR", "Hello QR", "Hello QR", "QRCode"},
    {"qr_high_correction",
     with(spec_of(Symbology::kQr), [](BarcodeSpec& s) { s.magnification = 4; }), "HA,0123456789",
     "0123456789", "0123456789", "QRCode"},
    {"qr_manual_numeric", spec_of(Symbology::kQr), "LM,N0123456789", "0123456789", "0123456789",
     "QRCode"},
    {"qr_long", spec_of(Symbology::kQr), "MA," + kLongText, kLongText, kLongText, "QRCode"},
    {"datamatrix", spec_of(Symbology::kDataMatrix), "Data Matrix 200", "", "Data Matrix 200",
     "DataMatrix"},
    {"datamatrix_digits",
     with(spec_of(Symbology::kDataMatrix), [](BarcodeSpec& s) { s.height = 4; }), kDigits30, "",
     kDigits30, "DataMatrix"},
    {"datamatrix_fixed_size",
     with(spec_of(Symbology::kDataMatrix),
          [](BarcodeSpec& s) {
            // Forces a size far larger than "ABC" needs: 32 modules of 4 dots make a symbol 128
            // dots a side.
            s.height = 4;
            s.columns = 32;
            s.rows = 32;
          }),
     "ABC", "", "ABC", "DataMatrix"},
    {"datamatrix_long", with(spec_of(Symbology::kDataMatrix), [](BarcodeSpec& s) { s.height = 4; }),
     kLongText, "", kLongText, "DataMatrix"},
    {"pdf417", with(spec_of(Symbology::kPdf417), [](BarcodeSpec& s) { s.height = 8; }),
     "PDF417 sample text", "", "PDF417 sample text", "PDF417"},
    {"pdf417_columns_security",
     with(spec_of(Symbology::kPdf417),
          [](BarcodeSpec& s) {
            // Columns and security change the symbol's layout but not its message, so the expected
            // text stays the plain digits.
            s.height = 8;
            s.columns = 4;
            s.security = 5;
          }),
     kDigits30, "", kDigits30, "PDF417"},
    {"pdf417_long",
     with(spec_of(Symbology::kPdf417),
          [](BarcodeSpec& s) {
            s.height = 6;
            s.columns = 8;
          }),
     kLongText, "", kLongText, "PDF417"},
    {"maxicode_mode4",
     with(spec_of(Symbology::kMaxiCode), [](BarcodeSpec& s) { s.maxicode_mode = 4; }),
     "MaxiCode mode 4", "", "MaxiCode mode 4", "MaxiCode"},
    {"maxicode_mode4_digits",
     with(spec_of(Symbology::kMaxiCode), [](BarcodeSpec& s) { s.maxicode_mode = 4; }), kDigits30,
     "", kDigits30, "MaxiCode"},
    // Modes 2 and 3 carry an address (class of service, country, postal code) before the
    // message: the decoder gives it as postal code, country, class of service, each ended by GS.
    {"maxicode_mode2",
     with(spec_of(Symbology::kMaxiCode), [](BarcodeSpec& s) { s.maxicode_mode = 2; }),
     "001840152382802Shipment 1 of 1", "",
     "152382802\x1d"
     "840\x1d"
     "001\x1dShipment 1 of 1",
     "MaxiCode"},
    {"maxicode_mode3",
     with(spec_of(Symbology::kMaxiCode), [](BarcodeSpec& s) { s.maxicode_mode = 3; }),
     "066826B1A2B3Parcel", "",
     "B1A2B3\x1d"
     "826\x1d"
     "066\x1dParcel",
     "MaxiCode"},
    {"aztec", spec_of(Symbology::kAztec), "Aztec code", "", "Aztec code", "Aztec"},
    {"aztec_correction",
     with(spec_of(Symbology::kAztec),
          [](BarcodeSpec& s) {
            // The `security` field is shared with PDF417 above; for Aztec the module size comes
            // from `magnification`, not from `height`.
            s.security = 50;
            s.magnification = 3;
          }),
     kDigits30, "", kDigits30, "Aztec"},
    {"aztec_long", spec_of(Symbology::kAztec), kLongText, "", kLongText, "Aztec"},
};

// GS1-128 (the UCC case mode and the GS1 mode) starts with FNC1, which the decoder reports as
// the symbology identifier ]C1; the same digits in the normal mode are plain Code 128 (]C0).
TEST_F(BarcodeDecodeTest, Gs1ModesStartWithFnc1) {
  // kCases cannot tell these modes apart, since the texts expected there are bare digits with no
  // trace of FNC1. The 'D' and 'N' rows carry the same sixteen digits once the parentheses are
  // gone, so only the identifier differs.
  struct Gs1Case {
    char mode;
    const char* data;
    const char* identifier;
  };
  for (const Gs1Case& c :
       {Gs1Case{'U', "0012345678901234567", "]C1"}, Gs1Case{'D', "(01)12345678901231", "]C1"},
        Gs1Case{'N', "0112345678901231", "]C0"}}) {
    BarcodeSpec symbol_spec = spec_of(Symbology::kCode128);
    symbol_spec.mode = c.mode;
    std::string error;
    const Canvas picture = drawn_alone(symbol_spec, c.data, error);
    ASSERT_EQ(error, "") << c.mode;
    const Decoded report =
        barcode_test::report_with_zxing(zxing_, "Code128", picture, folder_.path());
    ASSERT_EQ(report.error, "");
    // The report comes as one text per line; rfind with position 0 matches only at the start of a
    // line.
    const auto identifier =
        std::find_if(report.texts.begin(), report.texts.end(),
                     [](const std::string& line) { return line.rfind("Identifier:", 0) == 0; });
    // Must come before the iterator is used: with no such line it is the end of the list.
    ASSERT_NE(identifier, report.texts.end()) << "mode " << c.mode << ": nothing read";
    // Cuts the label and any spaces before the bracket: "Identifier: ]C1" leaves "]C1". The rest
    // of the line must match to its end.
    EXPECT_EQ(identifier->substr(identifier->find(']')), c.identifier) << "mode " << c.mode;
  }
}

// Gives readable names such as Symbologies/BarcodeDecodeTest.BothDecodersReadTheFieldData/ean13,
// which can be used in a test filter, in place of a running index.
std::string case_name(const ::testing::TestParamInfo<DecodeCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Symbologies, BarcodeDecodeTest, ::testing::ValuesIn(kCases), case_name);

// Every symbology turned each way: the decoders read the same text.
TEST_P(BarcodeRotationTest, RotatedRotated) {
  // The decoders get the picture as it was turned, except for a case marked upright_only.
  check(GetParam(), Rotation::kRotated);
}
TEST_P(BarcodeRotationTest, RotatedInverted) {
  check(GetParam(), Rotation::kInverted);
}
TEST_P(BarcodeRotationTest, RotatedBottomUp) {
  check(GetParam(), Rotation::kBottomUp);
}

// One case for each symbology, kept apart from kCases by the derived fixture: ten cases in three
// turns make thirty tests. The check digits work as above: UPC-A "72527273070" sums to 94, so 6 is
// added.
const DecodeCase kRotationCases[] = {
    {"code128", spec_of(Symbology::kCode128), "Turn 128", "Turn 128", "Turn 128", "Code128"},
    {"code39", with(spec_of(Symbology::kCode39), [](BarcodeSpec& s) { s.wide_to_narrow = 2.5; }),
     "TURN 39", "TURN 39", "TURN 39", "Code39"},
    {"ean13", spec_of(Symbology::kEan13), "400638133393", "4006381333931", "4006381333931",
     "EAN-13"},
    {"upca", spec_of(Symbology::kUpcA), "72527273070", "725272730706", "725272730706", "UPC-A"},
    {"i2of5", spec_of(Symbology::kInterleaved2of5), "98765432", "98765432", "98765432", "ITF"},
    {"qr", spec_of(Symbology::kQr), "QA,Turned QR", "Turned QR", "Turned QR", "QRCode"},
    {"datamatrix", with(spec_of(Symbology::kDataMatrix), [](BarcodeSpec& s) { s.height = 4; }),
     "Turned DM", "", "Turned DM", "DataMatrix"},
    {"pdf417", with(spec_of(Symbology::kPdf417), [](BarcodeSpec& s) { s.height = 8; }),
     "Turned PDF417", "", "Turned PDF417", "PDF417"},
    {"maxicode", with(spec_of(Symbology::kMaxiCode), [](BarcodeSpec& s) { s.maxicode_mode = 4; }),
     "Turned MaxiCode", "", "Turned MaxiCode", "MaxiCode", true},
    {"aztec", spec_of(Symbology::kAztec), "Turned Aztec", "", "Turned Aztec", "Aztec"},
};

INSTANTIATE_TEST_SUITE_P(Symbologies, BarcodeRotationTest, ::testing::ValuesIn(kRotationCases),
                         case_name);

}  // namespace
}  // namespace sim::render
