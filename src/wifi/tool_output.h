#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tagpush::wifi {

/// Takes a host tool's standard output as text; throws Error naming `tool` when the bytes are
/// not valid UTF-8, since a name or password read from them could not be trusted.
std::string tool_output_text(std::string_view bytes, std::string_view tool);

/// Splits `text` at every occurrence of `separator`, left to right, without overlaps; an empty
/// text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

}  // namespace tagpush::wifi
