#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Checks shared by the fuzz targets. They are written apart from the code under test (their own
// UTF-8 decoding, their own white-space table), so that a fault there cannot hide itself here.
namespace tagpush::fuzz {

/// Ends the run with a trap when a property does not hold, so that libFuzzer keeps the input;
/// `what` names the property on standard error first.
void require(bool holds, const char* what);

/// The fuzzer's bytes as a view.
inline std::string_view bytes_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Tells whether `bytes` is well-formed UTF-8: no overlong form, no surrogate, nothing past
/// U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view bytes);

/// Encodes valid UTF-8 text as UTF-16LE.
std::string to_utf16le(std::string_view utf8);

/// The characters of `bytes`: the code points of well-formed UTF-8, or else each byte as one
/// ISO-8859-1 character.
std::u32string characters_of(std::string_view bytes);

/// Tells whether `code_point` is white space as the program's trimming means it: Unicode white
/// space and the ASCII separators 0x1C-0x1F.
bool is_white_space(char32_t code_point);

/// `text` without the well-formed white-space characters at either end.
std::string_view strip_space(std::string_view text);

/// Tells whether `text` neither begins nor ends with a well-formed white-space character.
bool is_stripped(std::string_view text);

/// Splits `data` at every `separator`; no data gives no pieces.
std::vector<std::string> split_at(std::string_view data, char separator);

/// Tells whether `part` can be had from `whole` by deleting bytes.
bool is_subsequence(std::string_view part, std::string_view whole);

/// Counts the occurrences of `what` in `text`, left to right, without overlaps.
size_t count_occurrences(std::string_view text, std::string_view what);

/// `text` with its ASCII letters upper-cased.
std::string upper_ascii(std::string_view text);

}  // namespace tagpush::fuzz
