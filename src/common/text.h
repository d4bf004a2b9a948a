#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text helpers. Every text in the program is held as UTF-8 in a std::string.
namespace tagpush::text {

/// Decodes UTF-8 bytes, putting U+FFFD in place of each maximal invalid sequence.
std::string decode_utf8_replacing(std::string_view bytes);

/// Decodes UTF-8 bytes, dropping every byte that is not part of a valid sequence.
std::string decode_utf8_dropping(std::string_view bytes);

/// Tells whether `bytes` is valid UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

/// The code points of valid UTF-8 text, in order; no value when `bytes` is not valid UTF-8.
std::optional<std::u32string> code_points(std::string_view bytes);

/// Decodes UTF-16LE to UTF-8; no value for an odd length or an unpaired surrogate.
std::optional<std::string> decode_utf16le(std::string_view bytes);

/// Removes Unicode white space (ASCII controls 0x09-0x0D and 0x1C-0x1F, space, NEL, NBSP and the
/// other white-space code points) from both ends of a UTF-8 text.
std::string trim(std::string_view text);

/// A printer's USB reply as text: decoded as UTF-8 with U+FFFD for invalid bytes, then trimmed.
std::string reply_text(std::string_view bytes);

/// Upper-cases the ASCII letters of a UTF-8 text; other characters stay as they are.
std::string to_upper(std::string_view text);

/// Deletes every occurrence of `what` from `text`, left to right.
std::string remove_all(std::string_view text, std::string_view what);

/// Replaces every occurrence of `what` in `text` by `with`, left to right; an empty `what`
/// replaces nothing.
std::string replace_all(std::string_view text, std::string_view what, std::string_view with);

/// Shows what could drive a terminal or break or reorder a line as escapes: `\n`, `\r`, `\t`;
/// any other C0 control and DEL as `\x` and two lower-case hex digits; the C1 controls
/// (U+0080-U+009F), the line and paragraph separators (U+2028, U+2029) and the bidirectional
/// formatting characters (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) as `\u` and four
/// lower-case hex digits; a byte that is not part of valid UTF-8 as `\x` and two hex digits.
/// Everything else stays as it is. For device texts placed in report lines, so that they cannot
/// start a line, reorder it or drive a terminal.
std::string escape_controls(std::string_view text);

/// Tells whether `what` occurs in `text`.
inline bool contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

}  // namespace tagpush::text
