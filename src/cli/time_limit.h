#pragma once

#include <string_view>

namespace tagpush::cli {

/// Converts the raw command's time limit text to milliseconds: decimal digits with an optional
/// sign, white space around them allowed. Throws Error for any other text, and for a limit below
/// 1 ms or above what a USB read takes (a limit of 0 would let a silent printer hold the run
/// forever).
int parse_time_limit(std::string_view text);

}  // namespace tagpush::cli
