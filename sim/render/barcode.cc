#include "render/barcode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/barcode_modules.h"
#include "render/barcode_place.h"
#include "render/barcode_symbol.h"
#include "render/barcode_text.h"
#include "render/maxicode_layout.h"

namespace sim::render {
namespace {

// No symbol picture larger than this many dots is made, whatever the label asks: 16 MiB, more
// than a 4 x 6 inch label at 600 dpi.
constexpr std::int64_t kMaxBarcodeDots = std::int64_t{16} << 20;

bool is_linear_symbology(Symbology symbology) {
  switch (symbology) {
    case Symbology::kCode128:
    case Symbology::kCode39:
    case Symbology::kEan13:
    case Symbology::kUpcA:
    case Symbology::kInterleaved2of5:
      return true;
    default:
      return false;
  }
}

// A matrix code's module size when the command leaves it to the printer: by resolution.
int default_magnification(int dpi) {
  if (dpi <= 150) return 1;
  if (dpi <= 250) return 2;
  if (dpi <= 350) return 3;
  return 6;
}

// The wide element of Code 39 and 2 of 5 in dots: the ratio (2.0 to 3.0, in tenths) times the
// narrow one, rounded, in integers so that every machine rounds alike.
int wide_element(int module_width, double ratio) {
  const long tenths = std::clamp(std::lround(ratio * 10), 20L, 30L);
  return static_cast<int>((module_width * tenths + 5) / 10);
}

// The bars with their interpretation line below or above, `gap` dots away.
Canvas with_interpretation_line(const Canvas& bars, const Canvas& text, int gap, bool above) {
  Canvas picture = Canvas::blank(bars.width, bars.height + gap + text.height);
  const int bars_y = above ? text.height + gap : 0;
  const int text_y = above ? 0 : bars.height + gap;
  const int text_x = (bars.width - text.width) / 2;
  for (int y = 0; y < bars.height; ++y) {
    for (int x = 0; x < bars.width; ++x) {
      if (bars.at(x, y)) picture.mark(x, bars_y + y);
    }
  }
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      if (text.at(x, y)) picture.mark(text_x + x, text_y + y);
    }
  }
  return picture;
}

// The linear symbol with its interpretation line when asked for, or an empty picture when it
// would be too large. Bars taller than the label could show (`visible` dots) are cut to that,
// which changes nothing that can be seen.
Canvas linear_picture(const EncodedSymbol& symbol, const BarcodeSpec& symbol_spec, int module_width,
                      std::int64_t visible) {
  const bool two_widths = symbol_spec.symbology == Symbology::kCode39 ||
                          symbol_spec.symbology == Symbology::kInterleaved2of5;
  const int wide = two_widths ? wide_element(module_width, symbol_spec.wide_to_narrow) : 0;
  const int height = static_cast<int>(std::clamp<std::int64_t>(
      symbol_spec.height, 1, std::clamp<std::int64_t>(visible, 1, kMaxBarcodeDots)));
  // No wider than every module a wide element: checked before the bars are laid out.
  const std::int64_t widest = std::int64_t{symbol.columns()} * std::max(module_width, wide);
  if (widest * height > kMaxBarcodeDots) return Canvas{};
  const Canvas bars = lay_out_bars(symbol, module_width, wide, height);
  if (!symbol_spec.interpretation_line || symbol.human_text.empty()) return bars;
  const Canvas text =
      draw_interpretation_line(symbol.human_text, std::clamp(9 * module_width, 10, 90));
  if (text.width == 0) return bars;
  return with_interpretation_line(bars, text, module_width, symbol_spec.interpretation_above);
}

// The size of every module of a matrix or stacked symbol, and whether the picture would be
// too large.
struct SymbolModuleSize {
  int width;
  int height;
};

SymbolModuleSize symbol_module_size(const BarcodeSpec& symbol_spec, int module_width) {
  switch (symbol_spec.symbology) {
    case Symbology::kQr:
    case Symbology::kAztec: {
      const int size = symbol_spec.magnification > 0 ? std::min(symbol_spec.magnification, 10)
                                                     : default_magnification(symbol_spec.dpi);
      return SymbolModuleSize{size, size};
    }
    case Symbology::kDataMatrix: {
      const int size = std::max(symbol_spec.height, 1);
      return SymbolModuleSize{size, size};
    }
    default:  // PDF417: ^BY's module width, each row the command's height
      return SymbolModuleSize{module_width, std::max(symbol_spec.height, 1)};
  }
}

}  // namespace

BarcodeResult draw_barcode(Canvas& canvas, int x, int y, const BarcodeSpec& symbol_spec,
                           std::string_view data, bool reverse) {
  const EncodedSymbol symbol = encode_symbol(symbol_spec, data);
  if (!symbol.symbol) return BarcodeResult{symbol.error};
  const int module_width = std::clamp(symbol_spec.module_width, 1, 10);
  Canvas picture;
  if (is_linear_symbology(symbol_spec.symbology)) {
    // Whichever way the bars run, and however far before the label they start, no more of
    // them can be seen than this.
    const std::int64_t visible = std::int64_t{std::max(canvas.width, canvas.height)} +
                                 std::max<std::int64_t>({0, -std::int64_t{x}, -std::int64_t{y}});
    picture = linear_picture(symbol, symbol_spec, module_width, visible);
    if (picture.width == 0) return BarcodeResult{"symbol too large to draw"};
  } else if (symbol_spec.symbology == Symbology::kMaxiCode) {
    picture = lay_out_maxicode(symbol, std::clamp(symbol_spec.dpi, 100, 1200));
  } else {
    const SymbolModuleSize size = symbol_module_size(symbol_spec, module_width);
    // Each side is checked before the area, so that no product can overflow.
    const std::int64_t width = std::int64_t{symbol.columns()} * size.width;
    const std::int64_t height = std::int64_t{symbol.rows()} * size.height;
    if (width > kMaxBarcodeDots || height > kMaxBarcodeDots || width * height > kMaxBarcodeDots) {
      return BarcodeResult{"symbol too large to draw (" + std::to_string(width) + " x " +
                           std::to_string(height) + " dots)"};
    }
    picture = lay_out_modules(symbol, size.width, size.height);
  }
  place_picture(canvas, x, y, picture, symbol_spec.rotation, reverse);
  return BarcodeResult{};
}

}  // namespace sim::render
