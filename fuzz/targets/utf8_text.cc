// The UTF-8 decoders, the validity test, trimming, upper-casing and the escaping of device text,
// on any bytes. Decoded text is valid UTF-8 by a checker of its own; valid input passes unchanged;
// the two decoders differ only in the replacement characters; trimming leaves a piece of the input
// with no white space at either end and removes nothing but white space; escaped text is valid
// UTF-8 with no C0 or C1 control, DEL, line separator or direction mark left in it.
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

// Whether a UTF-16 unit is a character that escaping must not let through: a C0 or C1 control,
// DEL, a line or paragraph separator, or a bidirectional formatting character. All of them are in
// the Basic Multilingual Plane, so a surrogate unit is never one.
bool is_forbidden(unsigned unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x061C || unit == 0x200E ||
         unit == 0x200F || (unit >= 0x2028 && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

bool has_forbidden(std::string_view utf8) {
  std::string units = tagpush::fuzz::to_utf16le(utf8);
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    unsigned unit = static_cast<unsigned char>(units[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(units[i + 1])) << 8);
    if (is_forbidden(unit)) return true;
  }
  return false;
}

// Text from a device, escaped for a report line: valid UTF-8 with no control, separator or
// direction mark left, and valid text without any of them passes unchanged.
void check_escape(std::string_view bytes) {
  std::string escaped = tagpush::text::escape_controls(bytes);
  require(tagpush::fuzz::is_utf8(escaped), "escaped text is valid UTF-8");
  require(!has_forbidden(escaped), "escaping leaves no control, separator or direction mark");
  bool plain = tagpush::fuzz::is_utf8(bytes) && !has_forbidden(bytes);
  require(!plain || escaped == bytes, "text with nothing to escape is not changed");
  require(plain || escaped != bytes, "text with something to escape is changed");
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
