#pragma once

#include <string>
#include <string_view>

#include "render/barcode.h"

// What a barcode command's field data means before it is encoded: the digits a retail code pads
// or cuts, the switches a QR field starts with, the address a MaxiCode carries.
namespace sim::render {

/// The field data of one symbol made ready for the barcode library, with the options the data
/// itself carries.
struct PreparedData {
  std::string text;           ///< what is encoded
  std::string primary;        ///< MaxiCode modes 2 and 3: postal code, country, class of service
  char error_correction = 0;  ///< QR: the level the field asks for (H, Q, M, L), 0 when none
  bool gs1 = false;           ///< encoded as GS1 data, "(AI)" in parentheses
};

/// The Mod 10 check digit of a GS1 number (weights 3, 1, 3... from the right); `digits` holds
/// digits only.
char gs1_check_digit(std::string_view digits);

/// Prepares `data` for `symbol_spec`'s symbology: EAN-13 and UPC-A padded with leading zeros or cut
/// to 12 and 11 digits; Code 128's UCC case mode (U) made 19 digits and a check digit as an SSCC;
/// its GS1 mode (D) rid of spaces, with the check digit of an SSCC or GTIN added
/// when it is left out; a leading start code of its other modes dropped; QR's leading
/// switches ("QA,", "HM,N...") read and dropped; MaxiCode's modes 2 and 3 split into the address
/// and the message.
PreparedData prepare_barcode_data(const BarcodeSpec& symbol_spec, std::string_view data);

}  // namespace sim::render
