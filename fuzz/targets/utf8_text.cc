// The UTF-8 decoders, the validity test, trimming, upper-casing and the escaping of control
// characters, on any bytes. Decoded text is valid UTF-8 by a checker of its own; valid input passes
// unchanged; the two decoders differ only in the replacement characters; trimming leaves a piece of
// the input with no white space at either end and removes nothing but white space.
#include <string>
#include <string_view>

#include "common/text.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void check_decoders(std::string_view bytes) {
  bool valid = tagpush::fuzz::is_utf8(bytes);
  require(tagpush::text::is_valid_utf8(bytes) == valid, "is_valid_utf8 agrees with the checker");

  std::string replaced = tagpush::text::decode_utf8_replacing(bytes);
  std::string dropped = tagpush::text::decode_utf8_dropping(bytes);
  require(tagpush::fuzz::is_utf8(replaced), "replacing decoder gives valid UTF-8");
  require(tagpush::fuzz::is_utf8(dropped), "dropping decoder gives valid UTF-8");
  require(tagpush::fuzz::is_subsequence(dropped, bytes), "dropping only deletes bytes");
  if (valid) {
    require(replaced == bytes, "valid input passes the replacing decoder unchanged");
    require(dropped == bytes, "valid input passes the dropping decoder unchanged");
  } else {
    require(dropped.size() < bytes.size(), "invalid input loses bytes when dropped");
    require(tagpush::text::contains(replaced, kReplacement), "invalid input gets a U+FFFD");
  }
  require(tagpush::text::remove_all(replaced, kReplacement) ==
              tagpush::text::remove_all(dropped, kReplacement),
          "the decoders differ only in replacement characters");
  require(replaced.size() <= 3 * bytes.size(), "at most one U+FFFD for each byte");
}

void check_trim(std::string_view bytes) {
  std::string trimmed = tagpush::text::trim(bytes);
  require(tagpush::fuzz::is_stripped(trimmed), "trimmed text has no white space at either end");
  size_t at = bytes.find(trimmed);
  require(at != std::string_view::npos, "trimmed text is a piece of the input");
  require(trimmed == tagpush::fuzz::strip_space(bytes), "trimming removes only white space");
  require(tagpush::text::trim(trimmed) == trimmed, "trimming twice changes nothing more");
}

void check_upper(std::string_view bytes) {
  std::string upper = tagpush::text::to_upper(bytes);
  require(upper == tagpush::fuzz::upper_ascii(bytes), "upper-casing touches ASCII letters only");
}

// Text from a device, escaped for a report line: no control character is left, and the text
// without controls passes unchanged.
void check_escape(std::string_view bytes) {
  std::string escaped = tagpush::text::escape_controls(bytes);
  bool has_control = false;
  for (char c : bytes) has_control |= static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  for (char c : escaped) {
    require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "escaping leaves no control");
  }
  require(has_control || escaped == bytes, "text without controls is not changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = tagpush::fuzz::bytes_of(data, size);
  check_decoders(bytes);
  check_trim(bytes);
  check_upper(bytes);
  check_escape(bytes);
  return 0;
}
