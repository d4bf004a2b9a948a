/*
 * Decodes UTF-8 by hand and builds the text checks on that one decoder. Validation, conversion and
 * trimming take the byte length it returns and cut that much off the view, with 0 meaning that
 * nothing well-formed stands there. The splitting, searching and upper-casing helpers work on
 * plain bytes and never decode. No state is kept between calls.
 */
#include "support/fuzz_support.h"

#include <cstdio>

namespace tagpush::fuzz {
namespace {

// Decodes the well-formed character at the start of `text`: its length, or 0 when there is none.
size_t decode_first(std::string_view text, char32_t& code_point) {
  if (text.empty()) return 0;
  auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // The smallest value that needs this many bytes is kept to refuse overlong forms later: C0 80
    // decodes to 0, below 0x80.
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

size_t leading_space(std::string_view text) {
  char32_t code_point = 0;
  size_t length = decode_first(text, code_point);
  return length > 0 && is_white_space(code_point) ? length : 0;
}

// A continuation byte never starts a character, so at most one of the four lengths can fit.
size_t trailing_space(std::string_view text) {
  for (size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    char32_t code_point = 0;
    // The decoded length must equal the tail's. In a space followed by a two-byte letter, the
    // three-byte tail decodes to the space with length 1, and accepting it would strip the letter
    // too.
    if (decode_first(text.substr(text.size() - length), code_point) == length &&
        is_white_space(code_point)) {
      return length;
    }
  }
  return 0;
}

}  // namespace

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  __builtin_trap();
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t code_point = 0;
    size_t length = decode_first(bytes, code_point);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string to_utf16le(std::string_view utf8) {
  std::string out;
  auto unit = [&](char32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  };
  while (!utf8.empty()) {
    char32_t code_point = 0;
    size_t length = decode_first(utf8, code_point);
    // A length of 0 would leave the view unshortened and the loop endless, so malformed input
    // traps here.
    require(length > 0, "to_utf16le is given valid UTF-8");
    utf8.remove_prefix(length);
    if (code_point < 0x10000) {
      unit(code_point);
    } else {
      // Splits the remaining 20 bits into a surrogate pair: U+1F600 leaves 0xF600, which gives
      // 0xD83D and 0xDE00.
      code_point -= 0x10000;
      unit(0xD800 + (code_point >> 10));
      unit(0xDC00 + (code_point & 0x3FF));
    }
  }
  return out;
}

std::u32string characters_of(std::string_view bytes) {
  std::u32string characters;
  // One malformed sequence anywhere turns the whole input into single bytes, including its
  // well-formed parts.
  if (!is_utf8(bytes)) {
    for (char c : bytes) characters += static_cast<unsigned char>(c);
    return characters;
  }
  while (!bytes.empty()) {
    char32_t code_point = 0;
    bytes.remove_prefix(decode_first(bytes, code_point));
    characters += code_point;
  }
  return characters;
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return false;
  }
}

std::string_view strip_space(std::string_view text) {
  while (size_t length = leading_space(text)) text.remove_prefix(length);
  while (size_t length = trailing_space(text)) text.remove_suffix(length);
  return text;
}

bool is_stripped(std::string_view text) {
  return leading_space(text) == 0 && trailing_space(text) == 0;
}

std::vector<std::string> split_at(std::string_view data, char separator) {
  std::vector<std::string> pieces;
  if (data.empty()) return pieces;
  for (;;) {
    size_t end = data.find(separator);
    // When no separator is left, the piece runs to the end. A separator at the end therefore
    // yields a last empty piece: "a;" split at ';' gives "a" and "".
    pieces.emplace_back(data.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    data.remove_prefix(end + 1);
  }
}

bool is_subsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (char c : whole) {
    // Taking the earliest match leaves the most of `whole` for the rest of `part`, so no
    // backtracking is needed. An empty `part` always fits.
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

size_t count_occurrences(std::string_view text, std::string_view what) {
  // An empty needle would be found at the same place forever, since the search advances by its
  // length.
  if (what.empty()) return 0;
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

std::string upper_ascii(std::string_view text) {
  std::string out;
  for (char c : text) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return out;
}

}  // namespace tagpush::fuzz
