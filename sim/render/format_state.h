#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "render/barcode.h"
#include "render/barcode_field.h"
#include "render/text_field.h"

// What the commands of one ^XA...^XZ format have set so far.
namespace sim::render {

/// Settings that hold from the command that makes them to the end of the format.
struct FormatState {
  int home_x = 0;                 ///< ^LH: where the label's 0,0 is
  int home_y = 0;
  int top = 0;                    ///< ^LT: every field moved down (up when negative)
  int shift = 0;                  ///< ^LS: every field moved left (right when negative)
  bool label_reverse = false;     ///< ^LR: every field drawn reversed
  Rotation rotation = Rotation::kNormal;         ///< ^FW: the fields' rotation
  FontRequest font{'A', 9, 5};    ///< ^CF: the font of a field without ^A
  BarcodeDefaults barcode;        ///< ^BY
  int code_page = 0;              ///< ^CI
  bool inverted = false;          ///< ^PO I: the whole label printed upside down
  bool mirrored = false;          ///< ^PM Y: the whole label printed mirrored
  long long copies = 1;           ///< ^PQ
};

/// What the commands of the field being built (up to its ^FS) have said.
struct FieldState {
  int x = 0;                      ///< ^FO or ^FT position, before ^LH, ^LS and ^LT
  int y = 0;
  bool typeset = false;           ///< ^FT: the position is the baseline's (a field's bottom)
  bool reverse = false;           ///< ^FR
  char hex_indicator = 0;         ///< ^FH (0: none)
  std::optional<FontRequest> font;  ///< ^A
  std::optional<Rotation> font_rotation;
  TextBlock block;                ///< ^FB
  std::optional<BarcodeSpec> barcode;
  std::optional<std::string_view> data;  ///< ^FD / ^FV
  size_t data_offset = 0;         ///< where the ^FD is
};

}  // namespace sim::render
