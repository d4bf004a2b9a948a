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
    case 'N': return Rotation::kNormal;
    case 'R': return Rotation::kRotated;
    case 'I': return Rotation::kInverted;
    case 'B': return Rotation::kBottomUp;
    default: return fallback;
  }
}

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
    tenths = std::min(tenths * 10 + (c - '0'), 1000);
  }
  if (!any) return fallback;
  if (!point || decimals == 0) tenths *= 10;
  return std::clamp(tenths, 20, 30) / 10.0;
}

BarcodeSpec barcode_spec(std::string_view name, const std::vector<std::string_view>& f,
                         const BarcodeDefaults& d) {
  BarcodeSpec spec;
  spec.dpi = d.dpi;
  spec.module_width = d.module_width;
  spec.wide_to_narrow = d.wide_to_narrow;
  spec.height = d.height;
  spec.rotation = rotation_from(param_letter(f, 0, ' '), d.rotation);
  auto yes = [&](size_t i, bool fallback) {
    return param_letter(f, i, fallback ? 'Y' : 'N') == 'Y';
  };
  auto height = [&](size_t i) { return param_int(f, i, d.height, 1, 32000); };
  // A 2D symbol's default module size: about a hundredth of an inch.
  const int module = d.dpi >= 600 ? 6 : d.dpi >= 300 ? 3 : 2;
  if (name == "BC") {
    spec.symbology = Symbology::kCode128;
    spec.height = height(1);
    spec.interpretation_line = yes(2, true);
    spec.interpretation_above = yes(3, false);
    spec.check_digit = yes(4, false);
    const char mode = param_letter(f, 5, 'N');
    spec.mode = std::string_view("NUAD").find(mode) == std::string_view::npos ? 'N' : mode;
  } else if (name == "B3") {
    spec.symbology = Symbology::kCode39;
    spec.check_digit = yes(1, false);
    spec.height = height(2);
    spec.interpretation_line = yes(3, true);
    spec.interpretation_above = yes(4, false);
  } else if (name == "BE" || name == "BU" || name == "B2") {
    spec.symbology = name == "BE" ? Symbology::kEan13
                     : name == "BU" ? Symbology::kUpcA
                                    : Symbology::kInterleaved2of5;
    spec.height = height(1);
    spec.interpretation_line = yes(2, true);
    spec.interpretation_above = yes(3, false);
    // ^BU's fifth parameter prints the check digit (yes by default); ^B2's computes one (no).
    spec.check_digit = name == "BU" ? yes(4, true) : name == "B2" ? yes(4, false) : false;
  } else if (name == "BQ") {
    spec.symbology = Symbology::kQr;
    spec.rotation = Rotation::kNormal;  // QR symbols are only printed upright
    spec.magnification = param_int(f, 2, module, 1, 10);
    const char level = param_letter(f, 3, 'Q');
    spec.error_correction = std::string_view("HQML").find(level) == std::string_view::npos ? 'Q' : level;
  } else if (name == "BX") {
    spec.symbology = Symbology::kDataMatrix;
    spec.height = param_int(f, 1, module * 5, 1, 32000);
    spec.quality = param_int(f, 2, 200, 0, 200);
    spec.columns = param_int(f, 3, 0, 0, 144);
    spec.rows = param_int(f, 4, 0, 0, 144);
  } else if (name == "B7") {
    spec.symbology = Symbology::kPdf417;
    spec.height = height(1);
    spec.security = param_int(f, 2, 0, 0, 8);
    spec.columns = param_int(f, 3, 0, 0, 30);
    spec.rows = param_int(f, 4, 0, 0, 90);
  } else if (name == "BD") {
    spec.symbology = Symbology::kMaxiCode;
    spec.rotation = Rotation::kNormal;
    spec.maxicode_mode = param_int(f, 0, 2, 2, 6);
  } else if (name == "B0") {
    spec.symbology = Symbology::kAztec;
    spec.magnification = param_int(f, 1, module, 1, 10);
    spec.security = param_int(f, 3, 0, 0, 300);
  }
  return spec;
}

}  // namespace sim::render
