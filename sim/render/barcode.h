#pragma once

#include <string>
#include <string_view>

#include "render/canvas.h"

// Barcodes drawn by a barcode library, placed and scaled as a label printer places them.
namespace sim::render {

/// The symbologies a label may ask for, by the command that asks.
enum class Symbology {
  kCode128,          ///< ^BC
  kCode39,           ///< ^B3
  kEan13,            ///< ^BE
  kUpcA,             ///< ^BU
  kInterleaved2of5,  ///< ^B2
  kQr,               ///< ^BQ
  kDataMatrix,       ///< ^BX
  kPdf417,           ///< ^B7
  kMaxiCode,         ///< ^BD
  kAztec,            ///< ^B0
};

/// A field rotation: normal, rotated 90 degrees clockwise, inverted, read from the bottom up.
enum class Rotation { kNormal, kRotated, kInverted, kBottomUp };

/// Everything a barcode command and the ^BY before it say about one symbol. Parameters a
/// symbology does not use are ignored; each command's own parameters are kept as given, so that
/// the drawing decides their defaults in one place.
struct BarcodeSpec {
  Symbology symbology = Symbology::kCode128;
  Rotation rotation = Rotation::kNormal;
  int module_width = 2;               ///< ^BY: the narrow bar's width in dots
  double wide_to_narrow = 3.0;        ///< ^BY: the wide bar's ratio (Code 39, 2 of 5)
  int height = 10;                    ///< bar height in dots (^BY's or the command's own); for ^B7
                                      ///< each row's height, for ^BX each module's
  bool interpretation_line = true;    ///< print the human-readable line
  bool interpretation_above = false;  ///< the line above the symbol rather than below
  bool check_digit = false;           ///< a check digit asked for where optional (Code 39, 2 of 5)
  char mode = 'N';                    ///< ^BC's mode (N, U, A, D)
  int magnification = 0;              ///< ^BQ, ^B0: module size in dots (0: the default)
  char error_correction = 'Q';        ///< ^BQ: H, Q, M, L
  int quality = 200;                  ///< ^BX's quality (200 for ECC 200)
  int columns = 0;                    ///< ^B7, ^BX: columns (0: chosen by the library)
  int rows = 0;                       ///< ^B7, ^BX: rows (0: chosen by the library)
  int security = 0;                   ///< ^B7: security level; ^B0: error correction percent
  int maxicode_mode = 2;              ///< ^BD: mode 2 to 6
  int dpi = 203;                      ///< the printer's resolution (MaxiCode's size, QR's default)
};

/// What drawing one barcode gave: nothing drawn and a reason when `error` is not empty.
struct BarcodeResult {
  std::string error;  ///< why the data could not be encoded ("" when it was drawn)
};

/// Draws the symbol for `data` (the field data, escapes already decoded; for ^BQ with its
/// leading switches such as "QA,", read here) with its top left corner at (x, y) on `canvas`,
/// dots off the canvas clipped, black dots flipped when `reverse`.
BarcodeResult draw_barcode(Canvas& canvas, int x, int y, const BarcodeSpec& symbol_spec,
                           std::string_view data, bool reverse);

}  // namespace sim::render
