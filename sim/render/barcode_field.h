#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/barcode.h"

// The barcode commands read into what the barcode drawing needs.
namespace sim::render {

/// What a barcode command takes from the format: ^BY's module width, ratio and height, the
/// field rotation ^FW set, and the printer's resolution (which some defaults depend on).
struct BarcodeDefaults {
  int module_width = 2;
  double wide_to_narrow = 3.0;
  int height = 10;
  Rotation rotation = Rotation::kNormal;
  int dpi = 203;
};

/// Whether `name` is one of the barcode commands read here (BC B3 BE BU B2 BQ BX B7 BD B0).
bool is_barcode_command(std::string_view name);

/// The symbol a barcode command asks for, its parameters in `fields` (a parameter not given
/// takes its documented default).
BarcodeSpec barcode_spec(std::string_view name, const std::vector<std::string_view>& fields,
                         const BarcodeDefaults& defaults);

/// The rotation a parameter letter names (N R I B), or `fallback` for any other.
Rotation rotation_from(char letter, Rotation fallback);

/// ^BY's ratio: "2.0" to "3.0" in tenths; `fallback` when missing or unreadable.
double ratio_param(std::string_view field, double fallback);

}  // namespace sim::render
