#pragma once

#include <string>

namespace tagpush {

/// Reads the whole file at `path` as bytes; throws Error with the system's description.
std::string read_file(const std::string& path);

}  // namespace tagpush
