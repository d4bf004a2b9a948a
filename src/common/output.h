#pragma once

#include <string_view>

namespace tagpush {

/// Writes one report line to standard output and flushes it at once, so that a reader on a
/// pipe sees each report as it happens.
void report(std::string_view line);

}  // namespace tagpush
