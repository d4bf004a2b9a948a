#pragma once

#include <cstdint>

// A bound on the work one label may cost, so that a hostile format (a thousand label-sized
// boxes) ends in a refusal rather than minutes of drawing.
namespace sim::render {

/// Dots a label's drawing may visit in all: 512 Mi, a few seconds at worst; a real 4 x 6 inch
/// label at 600 dpi visits a few tens of millions.
inline constexpr std::int64_t kDotsPerLabel = 512LL * 1024 * 1024;

/// What is left of a label's drawing work.
struct DrawBudget {
  std::int64_t left = kDotsPerLabel;  ///< dots that may still be visited
  /// Takes `dots` from what is left; false (and nothing left) when they are more than that.
  bool spend(std::int64_t dots) {
    if (dots < 0 || dots > left) {
      left = 0;
      return false;
    }
    left -= dots;
    return true;
  }
  /// Whether some drawing went over the bound.
  bool exhausted() const { return left == 0; }
};

}  // namespace sim::render
