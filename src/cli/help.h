#pragma once

#include <string>

namespace tagpush::cli {

/// The usage line, without its line feed: "usage: tagpush [file path] [options]".
std::string usage_line();

/// The whole help screen, ending with a line feed.
std::string help_screen();

}  // namespace tagpush::cli
