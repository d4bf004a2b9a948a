#pragma once

#include <string>
#include <string_view>

// A field's data as the characters it prints.
namespace sim::render {

/// The characters of ^FD data: with `hex_indicator` (^FH; 0 for none) followed by two hex digits
/// standing for that byte, then decoded as UTF-8 when `code_page` is 28 (^CI28; invalid bytes
/// become U+FFFD), else one character a byte (Latin-1). CR and LF are not data.
std::u32string field_characters(std::string_view data, char hex_indicator, int code_page);

}  // namespace sim::render
