#pragma once

#include <cstddef>
#include <cstdint>

#include "render/canvas.h"

// How a drawn dot changes the label: burnt black, left white (a white ^GB erases), or flipped
// (field and label reverse, ^FR and ^LR).
namespace sim::render {

/// What drawing one dot does.
enum class Ink { kBlack, kWhite, kFlip };

/// The ink for a shape of colour `black` (B) or white (W) in a field drawn reversed or not.
inline Ink ink_for(bool black, bool reverse) {
  return reverse ? Ink::kFlip : black ? Ink::kBlack : Ink::kWhite;
}

/// Draws one dot with `ink`; a dot off the canvas is clipped.
inline void paint(Canvas& canvas, int x, int y, Ink ink) {
  if (!canvas.contains(x, y)) return;
  std::uint8_t& dot = canvas.dots[static_cast<size_t>(y) * canvas.width + x];
  dot = ink == Ink::kFlip ? static_cast<std::uint8_t>(dot ^ 1U) : ink == Ink::kBlack ? 1 : 0;
}

}  // namespace sim::render
