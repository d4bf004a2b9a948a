#pragma once

#include <string_view>

#include "render/canvas.h"

// The human-readable line printed with a linear barcode.
namespace sim::render {

/// The font the interpretation line is drawn in (a monospaced sans, close to the OCR-B that
/// printers use for it).
inline constexpr const char* kInterpretationFont =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/// `text` drawn in one line, `pixel_size` dots high from the font's ascent to its descent, on a
/// canvas exactly as wide as its advance; an empty canvas when the font cannot be loaded.
Canvas draw_interpretation_line(std::string_view text, int pixel_size);

}  // namespace sim::render
