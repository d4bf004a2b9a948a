#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The picture a simulated printer makes of one label.
namespace sim::render {

/// A one-bit picture of a label, a dot per printer dot, row by row from the top left: 1 where the
/// printer burns the dot black, 0 where the label stays white.
struct Canvas {
  int width = 0;                   ///< dots across
  int height = 0;                  ///< dots down
  std::vector<std::uint8_t> dots;  ///< width * height entries, 0 or 1

  /// A white canvas of the given size (both at least 0).
  static Canvas blank(int width, int height) {
    return Canvas{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height, 0)};
  }
  /// Whether (x, y) lies on the canvas.
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  /// The dot at (x, y), which must lie on the canvas.
  std::uint8_t at(int x, int y) const { return dots[static_cast<size_t>(y) * width + x]; }
  /// Sets the dot at (x, y) to black, or flips it when `reverse` (field reverse, ^FR/^LR); a dot
  /// off the canvas is clipped silently.
  void mark(int x, int y, bool reverse = false) {
    if (!contains(x, y)) return;
    std::uint8_t& dot = dots[static_cast<size_t>(y) * width + x];
    dot = reverse ? static_cast<std::uint8_t>(dot ^ 1U) : std::uint8_t{1};
  }
};

}  // namespace sim::render
