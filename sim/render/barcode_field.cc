/*
 * Turns the parameters of one barcode command into the BarcodeSpec that encode_symbol later reads.
 * The caller's defaults go in first, then the branch for the command's name overrides what its own
 * parameters set, so a field that a branch leaves alone keeps its earlier value. Parameter
 * positions differ from command to command, so an index is right only within its branch. Nothing
 * is kept between calls.
 */
#include "render/barcode_field.h"

#include <algorithm>
#include <cctype>

#include "render/zpl_params.h"

namespace sim::render {

bool is_barcode_command(std::string_view name) {
  static constexpr std::string_view kNames[] = {"BC", "B3", "BE", "BU", "B2",
                                                "BQ", "BX", "B7", "BD", "B0"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

Rotation rotation_from(char letter, Rotation fallback) {
  switch (letter) {
    case 'N':
      return Rotation::kNormal;
    case 'R':
      return Rotation::kRotated;
    case 'I':
      return Rotation::kInverted;
    case 'B':
      return Rotation::kBottomUp;
    default:
      return fallback;
  }
}

// Gathers the digits as a whole number of tenths. "2.5" gives 2, then 25, then 2.5; "2.57" drops
// the 7 and gives the same; "1.5" is raised to 2.0. Spaces are skipped, and a second point or any
// other character ends the reading.
double ratio_param(std::string_view field, double fallback) {
  int tenths = 0;
  bool any = false;
  bool point = false;
  int decimals = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    if (point && ++decimals > 1) continue;
    any = true;
    // The cap keeps a long run of digits from overflowing int; the final clamp brings such a value
    // to 3.0.
    tenths = std::min(tenths * 10 + (c - '0'), 1000);
  }
  if (!any) return fallback;
  // Without a decimal digit the number still counts whole units: "3" and "3." both hold 3 here and
  // become 30.
  if (!point || decimals == 0) tenths *= 10;
  return std::clamp(tenths, 20, 30) / 10.0;
}

BarcodeSpec barcode_spec(std::string_view name, const std::vector<std::string_view>& f,
                         const BarcodeDefaults& d) {
  BarcodeSpec symbol_spec;
  symbol_spec.dpi = d.dpi;
  symbol_spec.module_width = d.module_width;
  symbol_spec.wide_to_narrow = d.wide_to_narrow;
  symbol_spec.height = d.height;
  // The blank given as default names no rotation, so rotation_from answers it with the ^FW
  // rotation.
  symbol_spec.rotation = rotation_from(param_letter(f, 0, ' '), d.rotation);
  auto yes = [&](size_t i, bool fallback) {
    return param_letter(f, i, fallback ? 'Y' : 'N') == 'Y';
  };
  auto height = [&](size_t i) { return param_int(f, i, d.height, 1, 32000); };
  // A 2D symbol's default module size: about a hundredth of an inch.
  const int module = d.dpi >= 600 ? 6 : d.dpi >= 300 ? 3 : 2;
  if (name == "BC") {
    symbol_spec.symbology = Symbology::kCode128;
    symbol_spec.height = height(1);
    symbol_spec.interpretation_line = yes(2, true);
    symbol_spec.interpretation_above = yes(3, false);
    symbol_spec.check_digit = yes(4, false);
    const char mode = param_letter(f, 5, 'N');
    symbol_spec.mode = std::string_view("NUAD").find(mode) == std::string_view::npos ? 'N' : mode;
  } else if (name == "B3") {
    symbol_spec.symbology = Symbology::kCode39;
    symbol_spec.check_digit = yes(1, false);
    symbol_spec.height = height(2);
    symbol_spec.interpretation_line = yes(3, true);
    symbol_spec.interpretation_above = yes(4, false);
  } else if (name == "BE" || name == "BU" || name == "B2") {
    symbol_spec.symbology = name == "BE"   ? Symbology::kEan13
                            : name == "BU" ? Symbology::kUpcA
                                           : Symbology::kInterleaved2of5;
    symbol_spec.height = height(1);
    symbol_spec.interpretation_line = yes(2, true);
    symbol_spec.interpretation_above = yes(3, false);
    // ^BU's fifth parameter prints the check digit (yes by default); ^B2's computes one (no).
    symbol_spec.check_digit = name == "BU" ? yes(4, true) : name == "B2" ? yes(4, false) : false;
  } else if (name == "BQ") {
    symbol_spec.symbology = Symbology::kQr;
    symbol_spec.rotation = Rotation::kNormal;  // QR symbols are only printed upright
    symbol_spec.magnification = param_int(f, 2, module, 1, 10);
    const char level = param_letter(f, 3, 'Q');
    symbol_spec.error_correction =
        std::string_view("HQML").find(level) == std::string_view::npos ? 'Q' : level;
  } else if (name == "BX") {
    symbol_spec.symbology = Symbology::kDataMatrix;
    symbol_spec.height = param_int(f, 1, module * 5, 1, 32000);
    symbol_spec.quality = param_int(f, 2, 200, 0, 200);
    // Zero columns and rows match no entry in data_matrix_size, which leaves the size to the
    // library, limited to square symbols.
    symbol_spec.columns = param_int(f, 3, 0, 0, 144);
    symbol_spec.rows = param_int(f, 4, 0, 0, 144);
  } else if (name == "B7") {
    symbol_spec.symbology = Symbology::kPdf417;
    symbol_spec.height = height(1);
    symbol_spec.security = param_int(f, 2, 0, 0, 8);
    symbol_spec.columns = param_int(f, 3, 0, 0, 30);
    symbol_spec.rows = param_int(f, 4, 0, 0, 90);
  } else if (name == "BD") {
    symbol_spec.symbology = Symbology::kMaxiCode;
    // ^BD's first parameter is the mode, so the rotation read from that same position above must
    // be overwritten.
    symbol_spec.rotation = Rotation::kNormal;
    symbol_spec.maxicode_mode = param_int(f, 0, 2, 2, 6);
  } else if (name == "B0") {
    symbol_spec.symbology = Symbology::kAztec;
    symbol_spec.magnification = param_int(f, 1, module, 1, 10);
    // For Aztec this field carries the error control that set_aztec decodes by range, hence a
    // bound far above PDF417's 8.
    symbol_spec.security = param_int(f, 3, 0, 0, 300);
  }
  return symbol_spec;
}

}  // namespace sim::render
