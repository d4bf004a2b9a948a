// The field data of a barcode as a printer reads it, before it is encoded.
#include "render/barcode_data.h"

#include <gtest/gtest.h>

#include <string>

namespace sim::render {
namespace {

// Check digits of published GS1 numbers.
TEST(BarcodeDataTest, Gs1CheckDigit) {
  struct Case {
    const char* digits;
    char check;
  };
  for (const Case& c :
       {Case{"400638133393", '1'}, Case{"629104150021", '3'}, Case{"00614141123456789", '0'},
        Case{"03600029145", '2'}, Case{"0000000000000", '0'}, Case{"9", '3'}}) {
    EXPECT_EQ(gs1_check_digit(c.digits), c.check) << c.digits;
  }
}

struct PrepareCase {
  Symbology symbology;
  char mode;  ///< ^BC's mode
  int maxicode_mode;
  const char* data;
  const char* text;     ///< what is encoded
  const char* primary;  ///< MaxiCode's address
  char level;           ///< QR's error correction from the data
  bool gs1;
};

TEST(BarcodeDataTest, FieldDataMadeReady) {
  const PrepareCase cases[] = {
      // Retail codes: padded on the left, or cut, to their digits before the check digit.
      {Symbology::kEan13, 'N', 2, "12", "000000000012", "", 0, false},
      {Symbology::kEan13, 'N', 2, "1234567890123", "123456789012", "", 0, false},
      {Symbology::kEan13, 'N', 2, "12a", "12a", "", 0, false},  // refused by the library
      {Symbology::kUpcA, 'N', 2, "123456789012", "12345678901", "", 0, false},
      {Symbology::kUpcA, 'N', 2, "7", "00000000007", "", 0, false},
      // Code 128: a leading start code dropped; the case mode a 20-digit SSCC; GS1 spaces gone.
      {Symbology::kCode128, 'N', 2, ">:ABC", "ABC", "", 0, false},
      {Symbology::kCode128, 'A', 2, ">;1234", "1234", "", 0, false},
      {Symbology::kCode128, 'N', 2, "A>;B", "A>;B", "", 0, false},
      {Symbology::kCode128, 'U', 2, "12 34", "(12)340000000000000002", "", 0, true},
      {Symbology::kCode128, 'U', 2, "00123456789012345678999", "(00)123456789012345675", "", 0,
       true},
      {Symbology::kCode128, 'D', 2, "(01) 1234567890123 1", "(01)12345678901231", "", 0, true},
      // GS1: a left-out check digit added to an SSCC or a GTIN, wherever it is in the data.
      {Symbology::kCode128, 'D', 2, "(01)1234567890123", "(01)12345678901231", "", 0, true},
      {Symbology::kCode128, 'D', 2, "(10)ABC(00)00614141123456789(02)0629104150021",
       "(10)ABC(00)006141411234567890(02)06291041500213", "", 0, true},
      {Symbology::kCode128, 'D', 2, "(01)123456789012(10)X", "(01)123456789012(10)X", "", 0, true},
      // QR: the level and input mode switches.
      {Symbology::kQr, 'N', 2, "QA,abc", "abc", "", 'Q', false},
      {Symbology::kQr, 'N', 2, "HM,N0123", "0123", "", 'H', false},
      {Symbology::kQr, 'N', 2, "LM,B0003abc", "abc", "", 'L', false},
      {Symbology::kQr, 'N', 2, "MM,AABC", "ABC", "", 'M', false},
      {Symbology::kQr, 'N', 2, "MA,", "", "", 'M', false},
      {Symbology::kQr, 'N', 2, "hello", "hello", "", 0, false},
      {Symbology::kQr, 'N', 2, "XA,abc", "XA,abc", "", 0, false},
      // MaxiCode: the address of modes 2 and 3 taken out; other modes untouched.
      {Symbology::kMaxiCode, 'N', 2, "001840152382802Msg", "Msg", "152382802840001", 0, false},
      {Symbology::kMaxiCode, 'N', 3, "066826B1A2  Parcel", "Parcel", "B1A2826066", 0, false},
      {Symbology::kMaxiCode, 'N', 2, "00184015238", "00184015238", "", 0, false},
      {Symbology::kMaxiCode, 'N', 4, "001840152382802Msg", "001840152382802Msg", "", 0, false},
  };
  for (const PrepareCase& c : cases) {
    BarcodeSpec symbol_spec;
    symbol_spec.symbology = c.symbology;
    symbol_spec.mode = c.mode;
    symbol_spec.maxicode_mode = c.maxicode_mode;
    const PreparedData prepared = prepare_barcode_data(symbol_spec, c.data);
    EXPECT_EQ(prepared.text, c.text) << c.data;
    EXPECT_EQ(prepared.primary, c.primary) << c.data;
    EXPECT_EQ(prepared.error_correction, c.level) << c.data;
    EXPECT_EQ(prepared.gs1, c.gs1) << c.data;
  }
}

}  // namespace
}  // namespace sim::render
