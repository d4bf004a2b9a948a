#include "render/barcode_symbol.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "render/barcode_data.h"

namespace sim::render {
namespace {

// QR's error correction levels, as the library numbers them.
int qr_level(char level) {
  switch (level) {
    case 'L':
      return 1;
    case 'M':
      return 2;
    case 'H':
      return 4;
    default:
      return 3;  // Q, the printer's default
  }
}

// The library names a Data Matrix size by its place in this list (rows x columns), from 1.
int data_matrix_size(int columns, int rows) {
  static constexpr std::array<std::array<int, 2>, 30> kSizes{
      {{10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
       {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
       {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
       {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48}}};
  for (size_t i = 0; i < kSizes.size(); ++i) {
    if (kSizes[i][0] == rows && kSizes[i][1] == columns) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Aztec's error control: 1-99 a minimum percent of error correction, 101-104 a compact symbol of
// that many layers, 201-232 a full-range one, anything else the library's choice.
void set_aztec(zint_symbol& symbol, int control) {
  if (control >= 1 && control <= 99) {
    symbol.option_1 = control <= 10 ? 1 : control <= 23 ? 2 : control <= 36 ? 3 : 4;
  } else if (control >= 101 && control <= 104) {
    symbol.option_2 = control - 100;
  } else if (control >= 201 && control <= 232) {
    symbol.option_2 = control - 200 + 4;
  }
}

// Sets the library's symbology and options for `symbol_spec`; returns an error when the library has
// no such symbol.
std::string configure_symbol(zint_symbol& symbol, const BarcodeSpec& symbol_spec,
                             const PreparedData& data) {
  switch (symbol_spec.symbology) {
    case Symbology::kCode128:
      symbol.symbology = data.gs1 ? BARCODE_GS1_128 : BARCODE_CODE128;
      if (data.gs1) {
        symbol.input_mode = GS1_MODE | GS1PARENS_MODE;
        // The case mode makes its own number: only its length and check digit are checked.
        if (symbol_spec.mode == 'U') symbol.input_mode |= GS1NOCHECK_MODE;
      }
      break;
    case Symbology::kCode39:
      symbol.symbology = BARCODE_CODE39;
      symbol.option_2 = symbol_spec.check_digit ? 1 : 0;
      break;
    case Symbology::kEan13:
    case Symbology::kUpcA:
      // The library reads "+" as the start of an add-on, which these commands do not make.
      if (data.text.find('+') != std::string::npos)
        return "Invalid character in data (digits only)";
      symbol.symbology = symbol_spec.symbology == Symbology::kEan13 ? BARCODE_EANX : BARCODE_UPCA;
      break;
    case Symbology::kInterleaved2of5:
      symbol.symbology = BARCODE_C25INTER;
      symbol.option_2 = symbol_spec.check_digit ? 1 : 0;
      break;
    case Symbology::kQr:
      symbol.symbology = BARCODE_QRCODE;
      symbol.option_1 =
          qr_level(data.error_correction ? data.error_correction : symbol_spec.error_correction);
      break;
    case Symbology::kDataMatrix:
      if (symbol_spec.quality != 200) {
        return "Data Matrix quality " + std::to_string(symbol_spec.quality) +
               " not drawn (ECC 200 only)";
      }
      symbol.symbology = BARCODE_DATAMATRIX;
      symbol.option_2 = data_matrix_size(symbol_spec.columns, symbol_spec.rows);
      if (symbol.option_2 == 0) symbol.option_3 = DM_SQUARE;
      break;
    case Symbology::kPdf417:
      symbol.symbology = BARCODE_PDF417;
      symbol.option_1 = std::clamp(symbol_spec.security, 0, 8);
      if (symbol_spec.columns > 0) symbol.option_2 = std::min(symbol_spec.columns, 30);
      if (symbol_spec.rows > 0) symbol.option_3 = std::clamp(symbol_spec.rows, 3, 90);
      break;
    case Symbology::kMaxiCode:
      symbol.symbology = BARCODE_MAXICODE;
      symbol.option_1 = symbol_spec.maxicode_mode;
      if (data.primary.size() >= sizeof(symbol.primary)) return "MaxiCode address too long";
      std::memcpy(symbol.primary, data.primary.c_str(), data.primary.size() + 1);
      break;
    case Symbology::kAztec:
      symbol.symbology = BARCODE_AZTEC;
      set_aztec(symbol, symbol_spec.security);
      break;
  }
  return "";
}

}  // namespace

void ZintSymbolDeleter::operator()(zint_symbol* symbol) const {
  ZBarcode_Delete(symbol);
}

int EncodedSymbol::rows() const {
  return symbol ? symbol->rows : 0;
}

int EncodedSymbol::columns() const {
  return symbol ? symbol->width : 0;
}

bool EncodedSymbol::dark(int column, int row) const {
  // The library keeps a row's modules as bits, eight to a byte, the first in the lowest bit.
  return ((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

EncodedSymbol encode_symbol(const BarcodeSpec& symbol_spec, std::string_view data) {
  EncodedSymbol out;
  const PreparedData prepared = prepare_barcode_data(symbol_spec, data);
  ZintSymbol symbol(ZBarcode_Create());
  if (!symbol) {
    out.error = "out of memory";
    return out;
  }
  out.error = configure_symbol(*symbol, symbol_spec, prepared);
  if (!out.error.empty()) return out;
  const int status =
      ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(prepared.text.data()),
                      static_cast<int>(prepared.text.size()));
  if (status >= ZINT_ERROR) {
    out.error = symbol->errtxt;
    if (out.error.empty()) out.error = "the data could not be encoded";
    return out;
  }
  out.human_text = reinterpret_cast<const char*>(symbol->text);
  out.symbol = std::move(symbol);
  return out;
}

}  // namespace sim::render
