#include "common/text.h"

#include <cstdint>

namespace tagpush::text {
namespace {

void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid; `invalid_length` then
// holds the length of the maximal invalid subpart (at least 1), which is replaced or dropped whole.
size_t valid_sequence_at(std::string_view bytes, size_t pos, size_t& invalid_length) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  uint8_t lead = byte(pos);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    invalid_length = 1;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    bool ok = pos + i < bytes.size() && (i == 1 ? byte(pos + i) >= low && byte(pos + i) <= high
                                                : byte(pos + i) >= 0x80 && byte(pos + i) <= 0xBF);
    if (!ok) {
      invalid_length = i;
      return 0;
    }
  }
  return length;
}

template <typename OnInvalid>
std::string decode_utf8(std::string_view bytes, OnInvalid on_invalid) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t invalid = 0;
    size_t length = valid_sequence_at(bytes, pos, invalid);
    if (length > 0) {
      out.append(bytes.substr(pos, length));
      pos += length;
    } else {
      on_invalid(out);
      pos += invalid;
    }
  }
  return out;
}

// Decodes the code point of the valid UTF-8 sequence at `pos` of `length` bytes.
char32_t code_point_at(std::string_view text, size_t pos, size_t length) {
  auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(text[pos + i])); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
             (byte(3) & 0x3F);
  }
}

bool is_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 ||
         cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Length of the character that starts at `pos`, treating an invalid byte as a character of one.
size_t character_length(std::string_view text, size_t pos) {
  size_t invalid = 0;
  size_t length = valid_sequence_at(text, pos, invalid);
  return length > 0 ? length : 1;
}

bool is_space_at(std::string_view text, size_t pos, size_t length) {
  size_t invalid = 0;
  return valid_sequence_at(text, pos, invalid) == length &&
         is_space(code_point_at(text, pos, length));
}

// The C1 controls, and the characters that break a line or reorder its text when a terminal
// shows it: the line and paragraph separators and the bidirectional formatting characters.
bool is_c1_or_layout_control(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// Appends `\{letter}` and `digits` lower-case hex digits of `value`.
void append_hex_escape(std::string& out, char letter, char32_t value, int digits) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out += '\\';
  out += letter;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string decode_utf8_replacing(std::string_view bytes) {
  return decode_utf8(bytes, [](std::string& out) { out += "\xEF\xBF\xBD"; });
}

std::string decode_utf8_dropping(std::string_view bytes) {
  return decode_utf8(bytes, [](std::string&) {});
}

bool is_valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t invalid = 0;
    size_t length = valid_sequence_at(bytes, pos, invalid);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::optional<std::u32string> code_points(std::string_view bytes) {
  std::u32string out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t invalid = 0;
    size_t length = valid_sequence_at(bytes, pos, invalid);
    if (length == 0) return std::nullopt;
    out += code_point_at(bytes, pos, length);
    pos += length;
  }
  return out;
}

std::optional<std::string> decode_utf16le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  auto unit = [&](size_t i) {
    return static_cast<char32_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  };
  size_t count = bytes.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= count) return std::nullopt;
      char32_t next = unit(i + 1);
      if (next < 0xDC00 || next > 0xDFFF) return std::nullopt;
      append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_code_point(out, u);
    }
  }
  return out;
}

std::string trim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = character_length(text, begin);
    if (!is_space_at(text, begin, length)) break;
    begin += length;
  }
  // Walk forward to find the end of the last character that is not white space.
  size_t end = begin;
  for (size_t pos = begin; pos < text.size();) {
    size_t length = character_length(text, pos);
    if (!is_space_at(text, pos, length)) end = pos + length;
    pos += length;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string reply_text(std::string_view bytes) {
  return trim(decode_utf8_replacing(bytes));
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string remove_all(std::string_view text, std::string_view what) {
  return replace_all(text, what, "");
}

std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
  if (what.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(what, pos)) != std::string_view::npos;
       pos = hit + what.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(with);
  }
  out.append(text.substr(pos));
  return out;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A backslash stays as it is: it can make a field ambiguous to read, but it cannot end a line
  // or reach the terminal as a control.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t invalid = 0;
    size_t length = valid_sequence_at(text, pos, invalid);
    if (length == 0) {
      // A stray byte of 0x80-0x9F is a C1 control to a terminal that reads 8-bit bytes.
      for (size_t i = 0; i < invalid; ++i)
        append_hex_escape(out, 'x', static_cast<unsigned char>(text[pos + i]), 2);
      pos += invalid;
      continue;
    }
    char32_t cp = code_point_at(text, pos, length);
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || cp == 0x7F) {
      append_hex_escape(out, 'x', cp, 2);
    } else if (is_c1_or_layout_control(cp)) {
      append_hex_escape(out, 'u', cp, 4);
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

}  // namespace tagpush::text
