#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "render/barcode.h"

struct zint_symbol;

// One symbol encoded by the barcode library: its modules, not yet placed on dots.
namespace sim::render {

/// Frees a library symbol.
struct ZintSymbolDeleter {
  void operator()(zint_symbol* symbol) const;
};
/// A library symbol, freed when it goes.
using ZintSymbol = std::unique_ptr<zint_symbol, ZintSymbolDeleter>;

/// The modules of an encoded symbol, row by row.
struct EncodedSymbol {
  ZintSymbol symbol;       ///< null when the data could not be encoded
  std::string error;       ///< the library's reason when it could not
  std::string human_text;  ///< the interpretation line's text (linear codes)

  /// Rows of modules (1 for a linear code).
  int rows() const;
  /// Modules per row.
  int columns() const;
  /// Whether the module at (column, row) is dark.
  bool dark(int column, int row) const;
};

/// Encodes `data` as `symbol_spec` asks, through the barcode library.
EncodedSymbol encode_symbol(const BarcodeSpec& symbol_spec, std::string_view data);

}  // namespace sim::render
