#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/canvas.h"

// The picture data of ^GF and ~DG: ASCII hex (with its run-length letters), raw binary, and the
// base64 blocks :B64: and :Z64: (zlib) with their CRC.
namespace sim::render {

/// The most bytes a graphic may declare (64 Mdots).
inline constexpr long long kMaxGraphicBytes = 8LL * 1024 * 1024;

/// A decoded graphic, or why there is none.
struct GraphicResult {
  Canvas picture;     ///< row_bytes * 8 dots across, total / row_bytes rows (rounded up)
  std::string error;  ///< "" when the picture is there
};

/// Decodes graphic data of `total` bytes, `row_bytes` to a row: `binary` data is taken as raw
/// bytes, other data as ASCII hex or a :B64:/:Z64: block. Data that gives fewer bytes than
/// declared, a bad CRC, bad base64 or zlib data, or a size out of bounds give an error; bytes
/// beyond the declared size are ignored, as a printer ignores them.
GraphicResult decode_graphic(std::string_view data, bool binary, long long total,
                             long long row_bytes);

/// The CRC a :B64:/:Z64: block carries: CRC-16 with polynomial 0x1021, initial value 0, over the
/// base64 text.
std::uint16_t graphic_crc(std::string_view base64_text);

}  // namespace sim::render
