/*
 * Checks the bytes a host tool printed before they count as text, and cuts text into pieces for
 * the parsers.
 */
#include "wifi/tool_output.h"

#include "common/error.h"
#include "common/text.h"

namespace tagpush::wifi {

std::string tool_output_text(std::string_view bytes, std::string_view tool) {
  if (!text::is_valid_utf8(bytes)) {
    throw Error("The output of " + std::string(tool) + " is not valid UTF-8");
  }
  return std::string(bytes);
}

// The pieces are views into `text`, so its bytes must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    // Needs a non-empty separator; with an empty one `start` would never advance.
    start = end + separator.size();
  }
}

}  // namespace tagpush::wifi
